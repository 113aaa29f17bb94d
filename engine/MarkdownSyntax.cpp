/*
 * Helpers that write text so that a Markdown parser reads it back as the same text, plus a few
 * that measure it. Escaped handles running text, EscapeLineStart what matters only at the start of
 * a line, and Destination and CodeSpan build whole pieces of syntax, in which they write kKeep for
 * a space that belongs to the piece. With inTable set, '|' is escaped too, since it would end the
 * cell. The functions hold no state and depend only on their arguments.
 */
#include "engine/MarkdownSyntax.h"

#include "engine/Markdown.h"

#include <algorithm>

namespace engine::markdown {

bool ShowsWords(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compared as unsigned, because the bytes of UTF-8 characters above ASCII are negative
        // where char is signed and would pass for blanks.
        if (static_cast<unsigned char>(text[i]) <= ' ')
            continue;
        // A no-break space takes two bytes in UTF-8; this step and the loop's own skip both.
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Counts code points by leaving out UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts
// once.
std::size_t CharsOf(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::size_t LongestRun(std::string_view text, char c)
{
    std::size_t longest = 0, run = 0;
    for (const char d : text) {
        run = d == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A cautious test on the first characters alone: "2024" is false, but "2024." and "12.5" are true,
// as are "-5" and "#tag", though not all of them would begin a block.
bool BeginsBlock(std::string_view word)
{
    if (word.empty())
        return false;
    if (std::string_view("#>-+=~*_`|").find(word[0]) != std::string_view::npos)
        return true;
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9')
        ++digits;
    return digits > 0 && digits < word.size() && (word[digits] == '.' || word[digits] == ')');
}

void EscapeLineStart(std::string& line)
{
    if (line.empty())
        return;
    // ('~' and '*' of the text are escaped everywhere; one here begins a
    // strikethrough or an emphasis.)
    if (std::string_view("#>-+=").find(line[0]) != std::string_view::npos) {
        line.insert(0, 1, '\\');
        return;
    }
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    // The backslash goes before the mark, not the number, since Markdown does not take a backslash
    // before a digit as an escape: "12. May" becomes "12\. May".
    if (digits > 0 && digits < line.size() && (line[digits] == '.' || line[digits] == ')'))
        line.insert(digits, 1, '\\');
}

// Expects '&' at `at`. Only the form is checked, not whether the name exists: "&amp;", "&#38;" and
// "&#x26;" match, "AT&T" and "&;" do not. An unknown name merely gets a backslash it could do
// without.
bool EntityAt(std::string_view text, std::size_t at)
{
    std::size_t p = at + 1;
    if (p < text.size() && text[p] == '#')
        ++p;
    const std::size_t first = p;
    while (p < text.size() && IsAsciiAlnum(text[p]))
        ++p;
    return p > first && p < text.size() && text[p] == ';';
}

std::string Escaped(std::string_view text, char before, bool inTable)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': case '*': case '`': case '[': case ']': case '<': case '~':
            out.push_back('\\');
            break;
        case '_': {
            // An underscore between two letters or digits cannot begin or end emphasis, so
            // "snake_case" stays readable. At the start of the text `before` stands in for the
            // previous character; at the end the next one is unknown, so a final '_' is escaped.
            const char prev = i > 0 ? text[i - 1] : before;
            const char next = i + 1 < text.size() ? text[i + 1] : 0;
            if (!IsAsciiAlnum(prev) || !IsAsciiAlnum(next))
                out.push_back('\\');
            break;
        }
        case '&':
            if (EntityAt(text, i))
                out.push_back('\\');
            break;
        case '|':
            if (inTable)
                out.push_back('\\');
            break;
        default:
            break;
        }
        out.push_back(c);
    }
    return out;
}

std::string Destination(std::string_view url, const std::string* title, bool inTable)
{
    std::string clean;
    for (const char c : url) {
        // A destination cannot contain a line ending, not even between angle brackets.
        if (c != '\n' && c != '\r' && c != '\t')
            clean.push_back(c);
    }
    // An empty address, or one with spaces, is only valid between angle brackets: "a b(1)" is
    // written as (<a b\(1\)>), with kKeep for its space.
    const bool pointed = clean.empty() || clean.find_first_of(" <>") != std::string::npos ||
                         std::any_of(clean.begin(), clean.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    std::string out = "(";
    if (pointed)
        out.push_back('<');
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '\\' || c == '(' || c == ')' || c == '<' || c == '>' || (c == '&' && EntityAt(clean, i)) ||
            (c == '|' && inTable))
            out.push_back('\\');
        out.push_back(c == ' ' ? kKeep : static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    }
    if (pointed)
        out.push_back('>');
    // Null means no title; a pointer to an empty string still writes a pair of quotes.
    if (title) {
        out += kKeep;
        out += '"';
        for (std::size_t i = 0; i < title->size(); ++i) {
            const char c = (*title)[i];
            if (c == '"' || c == '\\' || (c == '&' && EntityAt(*title, i)) || (c == '|' && inTable))
                out.push_back('\\');
            out.push_back(IsBlank(c) ? kKeep : c);
        }
        out += '"';
    }
    out += ')';
    return out;
}

// Backslashes do not escape backticks inside a code span, so the fence is made one longer than the
// longest run within: "a``b" has a run of 2 and gets a fence of 3. `code` must not be empty, as
// its first and last characters are read. When a run reaches kLongestFence the code is written as
// escaped text instead.
std::string CodeSpan(std::string code, bool inTable)
{
    if (LongestRun(code, '`') >= kLongestFence)
        return Escaped(code, 0, inTable);
    const std::string fence(LongestRun(code, '`') + 1, '`');
    // A backtick at an edge would merge with the fence, and a parser strips one space from each
    // end when both have one. The padding separates the first and is what gets stripped in the
    // second.
    const bool pad = code.front() == '`' || code.back() == '`' || (code.front() == ' ' && code.back() == ' ');
    std::string out = fence;
    if (pad)
        out.push_back(kKeep);
    for (const char c : code) {
        // Needed inside code as well: GitHub's tables are split into cells before code spans are
        // recognised.
        if (c == '|' && inTable)
            out.push_back('\\');
        out.push_back(c == ' ' ? kKeep : c);
    }
    if (pad)
        out.push_back(kKeep);
    out += fence;
    return out;
}

std::string Collapsed(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// With 0 as the character before, an underscore at the start is escaped.
std::string EscapedInline(std::string_view text, bool inTable) { return Escaped(text, 0, inTable); }

} // namespace engine::markdown
