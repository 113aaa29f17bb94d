#pragma once
// Markdown's inline syntax for the page's Markdown (Markdown.h): text
// escaped so that Markdown shows it as it is, code spans, link
// destinations, and what begins a block at a line's start. Pure functions
// of their arguments.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::markdown {

// No position, no line: not found or not set.
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Stands for a blank that a filled paragraph may not be broken at (in a
// link's destination or a code span); written as a blank.
inline constexpr char kKeep = '\x01';
// Stands for a hard line break inside a paragraph.
inline constexpr char kBreak = '\n';
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiPunct(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// True when `text` holds a character that readable text shows: one that is
// not a blank, a control character or a no-break space.
bool ShowsWords(std::string_view text);
// Characters of the UTF-8 `text` (bytes that do not continue a character).
std::size_t CharsOf(std::string_view text);
// The length of the longest run of `c` in `text`.
std::size_t LongestRun(std::string_view text, char c);
// `text` with blanks collapsed to one ' ' and none at its ends.
std::string Collapsed(std::string_view text);

// True when `word`, at the start of a line, could begin a block (a
// heading, a quote, a list item, a rule, a setext underline or a fence).
bool BeginsBlock(std::string_view word);
// Escapes what would begin a block at the start of a paragraph's line.
void EscapeLineStart(std::string& line);
// True for "&name;" or "&#123;" at `at`: a reference Markdown would decode.
bool EntityAt(std::string_view text, std::size_t at);

// `text` escaped for running text; `before` is the character written just
// before it (0: none); `inTable` escapes '|' too.
std::string Escaped(std::string_view text, char before, bool inTable);
// A link's or an image's destination and title, as "(url "title")"; its
// blanks are kKeep.
std::string Destination(std::string_view url, const std::string* title, bool inTable);

// Backtick runs longer than this are not read as a code span's (cmark-gfm).
inline constexpr std::size_t kLongestFence = 80;
// A code span of `code` (blanks collapsed) with enough backticks; escaped
// text when it holds a run of backticks too long for a fence.
std::string CodeSpan(std::string code, bool inTable);

} // namespace engine::markdown
