// Readable text of any bytes: the page behind a charset declaration the
// reader knows (or a byte-order mark, or nothing), at any width, in either
// scope and in each code page. Checks, besides no crash and no sanitizer
// report: in the UTF-8 code page the lines are valid UTF-8 without a line
// break, and a line wider than the width is a single word; and the
// parser's work (ReadableWork.h) stays within a fixed multiple of the
// page's size, with pieces so small that a page of a few kilobytes is read
// in as many of them as one of many megabytes, where a look-ahead that
// starts over at every piece shows as work that grows with the square of
// the size; and the page read in blocks, as a run reads it, gives the
// lines of the page given whole. The -timeout of the run catches what that
// work does not count.
#include "../engine/LiteralTransform.h"
#include "engine/Readable.h"
#include "engine/ReadableWork.h"
#include "platform/CodePage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// What stands before the page's own bytes.
const std::string_view kHeads[] = {
    "",
    "\xEF\xBB\xBF",
    "\xFF\xFE",
    "\xFE\xFF",
    "<meta charset=\"utf-8\">",
    "<meta charset=utf-16>",
    "<meta charset=\"windows-1252\">",
    "<meta charset=iso-8859-1>",
    "<meta charset=gb2312>",
    "<meta charset=shift-jis>",
    "<meta charset='windows-1251'>",
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\">",
    "<meta charset=euc-jp>",
    "<meta charset=big5>",
    "<meta charset=iso-8859-7>",
    "<meta charset=no-such-charset>",
};

// Small pieces, and the most work for each byte of the page: its text in
// UTF-8 takes up to three bytes for one (a byte that is not a character
// becomes U+FFFD), and each of those is given once, looked through again at
// most twice (a piece at least as big as what the parser holds pays for the
// restart it causes; the last one may restart over the whole text) and
// moved at most once.
constexpr std::size_t kPiece = 32;
constexpr std::uint64_t kWorkPerByte = 3 * 4;
constexpr std::uint64_t kWorkOverhead = 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string_view head = kHeads[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kHeads) - 1)];
    const std::int32_t width = in.ConsumeIntegralInRange<std::int32_t>(-2, 100);
    const engine::PageScope scope = in.ConsumeBool() ? engine::PageScope::Article : engine::PageScope::WholePage;
    const platform::CodePage codePages[] = {platform::CodePage::Utf8, platform::CodePage::Cp936,
                                            platform::CodePage::Cp1251};
    const platform::CodePage codePage = codePages[in.ConsumeIntegralInRange<int>(0, 2)];
    const platform::ScopedCodePage scopedCodePage(codePage);
    const std::size_t block = in.ConsumeIntegralInRange<std::size_t>(1, 4096);
    const std::string page = std::string(head) + in.ConsumeRemainingBytesAsString();

    const engine::readable::ScopedParserPiece piece(kPiece);
    const std::uint64_t workBefore = engine::readable::ParserWork();
    const engine::LineText lines = engine::ReadableHtmlToText(page, width, scope);
    Check(engine::readable::ParserWork() - workBefore <= kWorkPerByte * page.size() + kWorkOverhead);
    engine::ReadablePage reader(width, scope);
    for (std::size_t at = 0; at < page.size(); at += block)
        reader.Add(std::string_view(page).substr(at, block));
    Check(reader.Finish().ToList() == lines.ToList());

    if (codePage != platform::CodePage::Utf8)
        return 0;
    const std::size_t lineWidth = static_cast<std::size_t>(std::max(width, 1));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        Check(literal::ValidUtf8(std::string(line)));
        Check(line.find_first_of("\r\n") == std::string_view::npos);
        Check(platform::CharacterCount(platform::CodePage::Utf8, line) <= lineWidth ||
              line.find(' ') == std::string_view::npos);
    }
    return 0;
}
