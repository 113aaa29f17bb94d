// Text to HTML: the page is the fixed page of no lines with the text's lines
// put in where the body goes, each after a "<br>" and otherwise unchanged; with escaping, each line has its
// '&', '<' and '>' written as entities, '&' first.
#include "../Grustring/LiteralSteps.h"
#include "engine/Readable.h"
#include "engine/Transforms.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Where the lines go in a page: the one place at which the page of a line
// "<L>" differs from the page of none.
std::size_t BodyAt(const platform::StringList& empty, const platform::StringList& one)
{
    std::size_t at = 0;
    while (at < empty.size() && empty[at] == one[at])
        ++at;
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string baseName = in.ConsumeRandomLengthString(40);
    const std::string caption = in.ConsumeRandomLengthString(40);
    platform::StringList lines;
    while (in.remaining_bytes() > 0)
        lines.push_back(in.ConsumeRandomLengthString(200));

    const platform::StringList empty = engine::TextToHtmlPage({}, baseName, caption);
    const platform::StringList one = engine::TextToHtmlPage({"<L>"}, baseName, caption);
    Check(one.size() == empty.size() + 1);
    const std::size_t at = BodyAt(empty, one);
    Check(one[at] == "<br><L>");

    platform::StringList want = empty;
    for (std::size_t i = 0; i < lines.size(); ++i)
        want.insert(want.begin() + static_cast<std::ptrdiff_t>(at + i), "<br>" + lines[i]);
    Check(engine::TextToHtmlPage(lines, baseName, caption) == want);

    const platform::StringList escaped = engine::EscapedTextLines(lines);
    Check(escaped.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string amp = literal::ReplaceAll(lines[i], "&", "&amp;");
        Check(escaped[i] == literal::ReplaceAll(literal::ReplaceAll(amp, "<", "&lt;"), ">", "&gt;"));
    }
    return 0;
}
