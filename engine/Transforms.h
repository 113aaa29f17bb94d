#pragma once
// The two transforms of the conversion pass and the naming rules of its
// files, as plain functions. Converter uses them on its fields; tests and
// benchmarks call them directly. Texts are byte strings. Where a line's
// width is counted, a character is a character of the active code page
// (platform::CharacterLength): a UTF-8 or GBK character is never split.
#include "engine/OutputLines.h"
#include "platform/StringList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// ---------------------------------------------------------------------------
// Speed tiers
// ---------------------------------------------------------------------------

// The HTML-to-text steps come in two tiers that give the same results: the
// fast one (one pass over the text, SSE2 scans where the build has them)
// and the plain one (the rows of the tag rules one after another, then one
// byte-by-byte pass for tags and blanks). Fast is the default; tests force
// the plain tier to run the same checks on both. Switch only while no
// conversion runs.
enum class SpeedTier { Fast, Plain };
SpeedTier ActiveSpeedTier();
void ForceSpeedTier(SpeedTier tier);
// Whether the fast tier was built with its SSE2 scans (VERDALO_SSE2).
bool Sse2Scans();

// Restores the previous tier when it leaves scope (for tests).
class ScopedSpeedTier {
public:
    explicit ScopedSpeedTier(SpeedTier tier) : previous_(ActiveSpeedTier()) { ForceSpeedTier(tier); }
    ~ScopedSpeedTier() { ForceSpeedTier(previous_); }
    ScopedSpeedTier(const ScopedSpeedTier&) = delete;
    ScopedSpeedTier& operator=(const ScopedSpeedTier&) = delete;

private:
    SpeedTier previous_;
};

// ---------------------------------------------------------------------------
// Substitution
// ---------------------------------------------------------------------------

// `subject` with every occurrence of `pattern` replaced by `replacement`,
// where every search starts again from the beginning of the text: an
// occurrence that a replacement forms with its neighbours is replaced too
// ("&nb&nbsp;sp;" without "&nbsp;" gives ""). Runs in one pass. An empty
// pattern is never found. When `replacement` contains `pattern` the
// restarting search would never end; such a call replaces the occurrences
// of the original text once, left to right, without looking again.
std::string SubstituteAll(std::string_view subject, std::string_view pattern,
                          std::string_view replacement);

struct Substitution {
    std::string text;
    // 1-based position, in the text as it then stood, of the last
    // replacement made; nullopt when nothing was replaced.
    std::optional<std::int32_t> lastMatchPos;
};
Substitution SubstituteAllTracked(std::string_view subject, std::string_view pattern,
                                  std::string_view replacement);

// ---------------------------------------------------------------------------
// Lines of a file
// ---------------------------------------------------------------------------

// The lines of a file's bytes, as platform::LoadFromFile gives them: split at
// CR LF, at a lone CR and at a lone LF, no line-break bytes in the lines, no
// empty line for a final break, and a zero byte ends the text.
platform::StringList SplitLines(std::string_view bytes);

// The same lines joined without anything between them: the bytes up to the
// first zero byte, without their CRs and LFs.
std::string JoinedText(std::string bytes);

// What CopyJoined wrote: `size` bytes, and whether a zero byte ended them.
struct JoinedCopy {
    std::size_t size = 0;
    bool endedByZero = false;
};

// JoinedText of a piece of a file, written to `out`, which has room for
// bytes.size() bytes and does not overlap `bytes`. The pieces of a file
// copied one after another, up to the first one ended by a zero byte, give
// its joined text.
JoinedCopy CopyJoined(std::string_view bytes, char* out);

// ---------------------------------------------------------------------------
// HTML to text
// ---------------------------------------------------------------------------

// The fixed tag forms (exact, case-sensitive) and the one entity that turn
// into line breaks, a bullet, nothing or a rule line, in the order applied.
struct TagRule {
    std::string_view pattern;
    std::string_view replacement; // empty for the rule line row, see below
};
inline constexpr TagRule kTagRules[] = {
    {"<p>", "\r\n\r\n"}, {"<P>", "\r\n\r\n"}, {"<br>", "\r\n"},
    {"<BR>", "\r\n"},    {"<ol>", "\r\n"},    {"<ul>", "\r\n"},
    {"<li>", "\r\n * "}, {"&nbsp;", ""},      {"<hr>", ""},
};
// "<hr>" becomes "\r\n\r\n" + rule line + "\r\n".
std::string RuleReplacement(std::string_view ruleLine);

struct HtmlToTextResult {
    std::string wholeText;      // the text that was cut into lines
    LineCuts cuts;              // where it was cut: the output lines
    std::string currentLine;    // the last output line
    std::int32_t lineLength = 0; // characters of currentLine
    std::optional<std::int32_t> lastMatchPos; // of the last substitution that replaced

    platform::StringList Lines() const { return cuts.Lines(wholeText); }
    OutputLines Output() const { return {wholeText, cuts}; }
};

// Joins `lines` without separators, applies the tag rules, removes every
// remaining tag (Grustring::DeleteTag), collapses runs of blanks
// (Grustring::DelDoubBlank) and cuts the text after every `charsPerLine`
// characters of the active code page, CR and LF counted like any other.
// The width is read for every character (LineCuts::Fill), so a change made
// by another thread takes effect at once; a width of 0 or less starts a new
// line before every character.
HtmlToTextResult HtmlToText(platform::StringList lines, WidthSource charsPerLine,
                            std::string_view ruleLine);

// The same, from the lines already joined into one text (JoinedText).
HtmlToTextResult HtmlToTextOfJoined(std::string whole, WidthSource charsPerLine,
                                    std::string_view ruleLine);

// Just the output lines, for a fixed width.
platform::StringList HtmlToTextLines(platform::StringList lines, std::int32_t charsPerLine,
                                     std::string_view ruleLine);

// Cuts `text` into lines of `charsPerLine` characters of the active code
// page (the last one 1 to `charsPerLine` long; the empty text gives one
// empty line). A cut falls only where a character begins.
platform::StringList FillLines(std::string_view text, WidthSource charsPerLine);

// ---------------------------------------------------------------------------
// Text to HTML
// ---------------------------------------------------------------------------

// The fixed page around `lines`: head with title, keywords and description
// from `baseName`, `caption` in the generator line, the character set of the
// active code page (platform::CharsetName()), then "<br>" + each line.
// Nothing is escaped.
platform::StringList TextToHtmlPage(const platform::StringList& lines, std::string_view baseName,
                                    std::string_view caption);

// ---------------------------------------------------------------------------
// File naming
// ---------------------------------------------------------------------------

// `name` up to its last '.'; empty when it has no '.' or only a leading one.
std::string BaseNameOf(std::string_view name);
// folder + separator + name; the separator is added even after a separator.
std::string SourcePathOf(std::string_view folder, std::string_view name);
// The result-folder text with '/' appended unless it already ends with '/'.
std::string OutputFolderOf(std::string_view resultFolder);
// The output extensions: ".txt" for HTML to text, ".html" for text to HTML.
inline constexpr std::string_view kTextExtension = ".txt";
inline constexpr std::string_view kPageExtension = ".html";
inline constexpr std::string_view kMarkdownExtension = ".md";

} // namespace engine
