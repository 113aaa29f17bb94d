// Readable text, of the whole page and of its article, for any bytes behind
// any charset declaration the reader knows: no crash, valid UTF-8 lines, no
// longer than the width unless they hold one word, the same lines whether
// the page is read whole or in blocks. libFuzzer's -timeout catches a page
// that takes far longer than its size.
#include "../engine/LiteralTransform.h"
#include "engine/Readable.h"
#include "platform/CodePage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

constexpr std::string_view kHeads[] = {
    "",
    "\xEF\xBB\xBF",
    "\xFF\xFE",
    "\xFE\xFF",
    "<meta charset=utf-8>",
    "<meta charset=\"windows-1251\">",
    "<meta charset=shift_jis>",
    "<meta charset=gb2312>",
    "<meta charset=iso-8859-1>",
    "<meta charset=big5>",
    "<meta charset=koi8-r>",
    "<meta charset=utf-16>",
    "<meta charset=no-such-charset>",
    "<meta http-equiv=Content-Type content='text/html; charset=euc-jp'>",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::int32_t width = in.ConsumeIntegralInRange<std::int32_t>(1, 100);
    const auto scope = in.ConsumeBool() ? engine::PageScope::Article : engine::PageScope::WholePage;
    const std::size_t block = in.ConsumeIntegralInRange<std::size_t>(1, 4096);
    const std::string page =
        std::string(kHeads[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kHeads) - 1)]) +
        in.ConsumeRemainingBytesAsString();

    const platform::ScopedCodePage utf8(platform::CodePage::Utf8);
    const platform::StringList lines = engine::ReadableHtmlToText(page, width, scope).ToList();
    for (const std::string& line : lines) {
        Check(literal::ValidUtf8(line));
        if (platform::CharacterCount(platform::CodePage::Utf8, line) > static_cast<std::size_t>(width))
            Check(line.find(' ') == std::string::npos);
    }
    engine::ReadablePage reader(width, scope);
    for (std::size_t at = 0; at < page.size(); at += block)
        reader.Add(std::string_view(page).substr(at, block));
    Check(reader.Finish().ToList() == lines);
    return 0;
}
