#include "engine/Transforms.h"

#include "engine/LargePages.h"
#include "engine/TransformsTiers.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

namespace {

std::atomic<SpeedTier> g_speedTier{SpeedTier::Fast};

constexpr std::size_t npos = std::string::npos;

// The left-to-right replacement used when the replacement contains the
// pattern: searching again from the start would find the pattern inside
// every replacement it has just made and never end, so each occurrence of
// the original text is replaced once and the replaced text is not searched.
void ReplaceOnce(std::string& text, std::string_view pattern, std::string_view replacement,
                 std::optional<std::int32_t>& lastMatchPos)
{
    std::string out;
    out.reserve(text.size());
    std::string_view in = text;
    std::size_t pos = 0;
    for (std::size_t j = in.find(pattern); j != npos; j = in.find(pattern, pos)) {
        out.append(in, pos, j - pos);
        lastMatchPos = static_cast<std::int32_t>(out.size() + 1);
        out.append(replacement);
        pos = j + pattern.size();
    }
    out.append(in.substr(pos));
    text = std::move(out);
}

} // namespace

// Replaces every occurrence of `pattern` in `text` the way a search that
// restarts from the beginning after each replacement does, in one pass.
//
// The text under work is out + in[pos..]: `out` is what has been examined
// and holds no occurrence of the pattern. The earliest occurrence of the
// whole text therefore either lies inside the unread input (found with an
// ordinary forward search) or crosses the border between `out` and the
// input. A replacement goes to the end of `out`; since it may form a new
// occurrence with the last bytes before it, the tail of `out` from
// (match position - pattern length + 1) is searched again (replaceAt), and
// then the border (straddle). Each step replaces the earliest occurrence of
// the text as it then stands, which is what the restarting search does.
// Returns false (and leaves `text` alone) when the pattern does not occur.
bool detail::SubstituteInPlace(std::string& text, std::string_view pattern, std::string_view replacement,
                       std::optional<std::int32_t>& lastMatchPos, std::string& scratch)
{
    const std::size_t m = pattern.size();
    if (m == 0)
        return false;
    std::size_t j = std::string_view(text).find(pattern);
    if (j == npos)
        return false;
    if (replacement.find(pattern) != npos) {
        ReplaceOnce(text, pattern, replacement, lastMatchPos);
        return true;
    }

    const std::string_view in = text;
    std::string out = std::move(scratch); // a buffer that has been used before costs no new pages
    out.clear();
    detail::ReserveLarge(out, replacement.size() > m ? in.size() + in.size() / m * (replacement.size() - m) / 4
                                                     : in.size());
    std::size_t pos = 0;

    // Replaces the occurrence at out[s..] (the whole match inside `out`, any
    // bytes after it moved back in behind the replacement), then repairs
    // the tail until `out` holds no occurrence again.
    auto replaceAt = [&](std::size_t s) {
        for (;;) {
            lastMatchPos = static_cast<std::int32_t>(s + 1);
            std::string rest = out.substr(s + m);
            out.resize(s);
            out.append(replacement);
            out.append(rest);
            const std::size_t from = s >= m - 1 ? s - (m - 1) : 0;
            const std::size_t next = std::string_view(out).find(pattern, from);
            if (next == npos)
                return;
            s = next;
        }
    };

    // An occurrence that starts in the last m-1 bytes of `out` and ends in
    // the input: moves its input bytes into `out` and replaces it. Returns
    // false when there is none.
    auto straddle = [&]() {
        const std::size_t have = std::min(out.size(), m - 1);
        for (std::size_t b = out.size() - have; b < out.size(); ++b) {
            const std::size_t inOut = out.size() - b;
            const std::size_t fromIn = m - inOut;
            if (in.size() - pos < fromIn)
                continue;
            if (std::memcmp(out.data() + b, pattern.data(), inOut) == 0 &&
                std::memcmp(in.data() + pos, pattern.data() + inOut, fromIn) == 0) {
                out.append(in, pos, fromIn);
                pos += fromIn;
                replaceAt(b);
                return true;
            }
        }
        return false;
    };

    for (;;) {
        out.append(in, pos, j - pos);
        pos = j + m;
        out.append(pattern);
        replaceAt(out.size() - m);
        while (straddle()) {
        }
        j = in.find(pattern, pos);
        if (j == npos)
            break;
    }
    out.append(in.substr(pos));
    scratch = std::move(text);
    text = std::move(out);
    return true;
}

SpeedTier ActiveSpeedTier() { return g_speedTier.load(std::memory_order_relaxed); }

void ForceSpeedTier(SpeedTier tier) { g_speedTier.store(tier, std::memory_order_relaxed); }

bool Sse2Scans()
{
#if defined(__SSE2__) && !defined(VERDALO_NO_SSE2)
    return true;
#else
    return false;
#endif
}

Substitution SubstituteAllTracked(std::string_view subject, std::string_view pattern,
                                  std::string_view replacement)
{
    Substitution result{std::string(subject), std::nullopt};
    std::string scratch;
    detail::SubstituteInPlace(result.text, pattern, replacement, result.lastMatchPos, scratch);
    return result;
}

std::string SubstituteAll(std::string_view subject, std::string_view pattern, std::string_view replacement)
{
    return SubstituteAllTracked(subject, pattern, replacement).text;
}

std::string RuleReplacement(std::string_view ruleLine)
{
    std::string r = "\r\n\r\n";
    r.append(ruleLine);
    r.append("\r\n");
    return r;
}

platform::StringList FillLines(std::string_view text, const std::atomic<std::int32_t>& charsPerLine)
{
    return LineCuts::Fill(text, charsPerLine).Lines(text);
}

platform::StringList SplitLines(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    platform::StringList lines;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* start = begin;
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        lines.emplace_back(start, p);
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

HtmlToTextResult HtmlToText(platform::StringList lines, const std::atomic<std::int32_t>& charsPerLine,
                            std::string_view ruleLine)
{
    std::string whole;
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size();
    whole.reserve(total);
    for (const auto& line : lines)
        whole.append(line);
    platform::StringList().swap(lines); // the lines are not needed any more
    return HtmlToTextOfJoined(std::move(whole), charsPerLine, ruleLine);
}

HtmlToTextResult HtmlToTextOfJoined(std::string whole, const std::atomic<std::int32_t>& charsPerLine,
                                    std::string_view ruleLine)
{
    HtmlToTextResult result;

    if (ActiveSpeedTier() == SpeedTier::Plain)
        detail::ApplyRulesPlain(whole, ruleLine, result.lastMatchPos);
    else
        detail::ApplyRulesFast(whole, ruleLine, result.lastMatchPos);

    result.cuts = LineCuts::Fill(whole, charsPerLine);
    result.currentLine = whole.substr(result.cuts.LastLineBegin());
    result.lineLength = result.cuts.LastLineLength();
    result.wholeText = std::move(whole);
    return result;
}

platform::StringList HtmlToTextLines(platform::StringList lines, std::int32_t charsPerLine,
                                     std::string_view ruleLine)
{
    const std::atomic<std::int32_t> width{charsPerLine};
    return HtmlToText(std::move(lines), width, ruleLine).Lines();
}

platform::StringList TextToHtmlPage(const platform::StringList& lines, std::string_view baseName,
                                    std::string_view caption)
{
    const std::string base(baseName);
    platform::StringList page;
    page.reserve(lines.size() + 21);
    page.emplace_back("<HTML>");
    page.emplace_back("<HEAD>");
    page.push_back("<meta http-equiv='Content-Type' content='text/html; charset=" +
                   std::string(platform::CharsetName()) + "'>");
    page.push_back("<TITLE>" + base + "</TITLE>");
    page.push_back("<META name=\"keywords\" content=\"" + base + "\">");
    page.push_back("<META name=\"description\" content=\"About " + base + "\">");
    page.emplace_back("<META HTTP-EQUIV='pragma' CONTENT='no-cache'>");
    page.emplace_back("<META HTTP-EQUIV='cache-control' CONTENT='no-cache'>");
    page.emplace_back("<META HTTP-EQUIV='expires' CONTENT='0'>");
    page.emplace_back("<META NAME='robots' CONTENT='ALL,INDEX,FOLLOW'>");
    page.emplace_back("<META NAME='resource-type' CONTENT='document'>");
    page.emplace_back("<META NAME='revisit-after' CONTENT='7 days'>");
    page.push_back("<META name=\"generator\" content=\"" + std::string(caption) + "\">");
    page.emplace_back("</HEAD>");
    page.emplace_back("<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#800080\">");
    page.emplace_back();
    page.push_back("<h2 align=center>" + base + "</h2>");
    page.emplace_back();
    for (const auto& line : lines)
        page.push_back("<br>" + line);
    page.emplace_back();
    page.emplace_back("</BODY>");
    page.emplace_back("</HTML>");
    return page;
}

std::string BaseNameOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == npos)
        return {};
    return std::string(name.substr(0, dot));
}

std::string SourcePathOf(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(platform::kPathSeparator);
    path.append(name);
    return path;
}

std::string OutputFolderOf(std::string_view resultFolder)
{
    std::string folder(resultFolder);
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace engine
