// HTML to text, both speed tiers, against the word-for-word steps of the
// tests, for any bytes, widths and code pages; and the pass's way in (the
// joined text of the file's bytes) against the lines.
#include "../engine/LiteralTransform.h"
#include "engine/Transforms.h"
#include "platform/CodePage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::int32_t width = in.ConsumeIntegralInRange<std::int32_t>(-2, 80);
    const platform::CodePage codePages[] = {platform::CodePage::Utf8, platform::CodePage::Cp936,
                                            platform::CodePage::Cp1251};
    const platform::ScopedCodePage codePage(codePages[in.ConsumeIntegralInRange<int>(0, 2)]);
    const std::string rule = in.ConsumeBool() ? std::string(10, '-') : std::string("<h-&nbsp;r><p>");
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    const platform::StringList lines = literal::SplitLines(bytes);
    const literal::TextResult want = literal::HtmlToText(lines, width, rule);
    for (const engine::SpeedTier tier : {engine::SpeedTier::Fast, engine::SpeedTier::Plain}) {
        const engine::ScopedSpeedTier scoped(tier);
        Check(engine::SplitLines(bytes) == lines);
        const engine::HtmlToTextResult got = engine::HtmlToText(lines, width, rule);
        Check(got.Lines() == want.lines);
        Check(got.wholeText == want.wholeText);
        Check(got.lastMatchPos == want.lastMatchPos);
        const engine::HtmlToTextResult joined = engine::HtmlToTextOfJoined(engine::JoinedText(bytes), width, rule);
        Check(joined.Lines() == want.lines);
        Check(joined.lastMatchPos == want.lastMatchPos);
    }
    return 0;
}
