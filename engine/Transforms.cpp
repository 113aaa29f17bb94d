/*
 * Splits file bytes into lines and turns HTML into text. For the conversion the lines are joined
 * into one string, the tag rules rewrite it, and LineCuts then records where it is cut, so the
 * result carries one text and its cuts. A process-wide tier picks the plain or the fast version of
 * the joining and rule steps.
 */
#include "engine/Transforms.h"

#include "engine/Sse2Scans.h"
#include "engine/TransformsTiers.h"

#include <atomic>
#include <utility>

namespace engine {

namespace {

// Relaxed order is enough, as the flag publishes no other data. Each step reads it anew, so a
// change midway would mix tiers.
std::atomic<SpeedTier> g_speedTier{SpeedTier::Fast};

} // namespace

SpeedTier ActiveSpeedTier() { return g_speedTier.load(std::memory_order_relaxed); }

void ForceSpeedTier(SpeedTier tier) { g_speedTier.store(tier, std::memory_order_relaxed); }

bool Sse2Scans()
{
    return VERDALO_SSE2_SCANS == 1;
}

std::string RuleReplacement(std::string_view ruleLine)
{
    std::string r = "\r\n\r\n";
    r.append(ruleLine);
    r.append("\r\n");
    return r;
}

platform::StringList FillLines(std::string_view text, WidthSource charsPerLine)
{
    return LineCuts::Fill(text, charsPerLine).Lines(text);
}

platform::StringList SplitLines(std::string_view bytes)
{
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\0'));
    platform::StringList lines;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* start = begin;
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        lines.emplace_back(start, p);
        // Steps over the LF of a CR LF so that the pair ends one line: "a\r\n\nb" gives "a", ""
        // and "b".
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
    if (start < end)
        lines.emplace_back(start, end);
    return lines;
}

std::string JoinedText(std::string bytes)
{
    return ActiveSpeedTier() == SpeedTier::Plain ? detail::JoinedTextPlain(std::move(bytes))
                                                 : detail::JoinedTextFast(std::move(bytes));
}

JoinedCopy CopyJoined(std::string_view bytes, char* out)
{
    return ActiveSpeedTier() == SpeedTier::Plain ? detail::CopyJoinedPlain(bytes, out)
                                                 : detail::CopyJoinedFast(bytes, out);
}

HtmlToTextResult HtmlToText(platform::StringList lines, WidthSource charsPerLine,
                            std::string_view ruleLine)
{
    std::string whole;
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size();
    whole.reserve(total);
    for (const auto& line : lines)
        whole.append(line);
    // The swap releases the list's memory at once, so it is not held beside the joined text during
    // the conversion.
    platform::StringList().swap(lines); // the lines are not needed any more
    return HtmlToTextOfJoined(std::move(whole), charsPerLine, ruleLine);
}

HtmlToTextResult HtmlToTextOfJoined(std::string whole, WidthSource charsPerLine,
                                    std::string_view ruleLine)
{
    HtmlToTextResult result;

    if (ActiveSpeedTier() == SpeedTier::Plain)
        detail::ApplyRulesPlain(whole, ruleLine, result.lastMatchPos);
    else
        detail::ApplyRulesFast(whole, ruleLine, result.lastMatchPos);

    // Must follow the rules: the cuts are positions in the finished text, and a later change to it
    // would shift them.
    result.cuts = LineCuts::Fill(whole, charsPerLine);
    result.currentLine = whole.substr(result.cuts.LastLineBegin());
    result.lineLength = result.cuts.LastLineLength();
    // Moved last, because currentLine is copied out of it above.
    result.wholeText = std::move(whole);
    return result;
}

platform::StringList HtmlToTextLines(platform::StringList lines, std::int32_t charsPerLine,
                                     std::string_view ruleLine)
{
    return HtmlToText(std::move(lines), charsPerLine, ruleLine).Lines();
}

} // namespace engine
