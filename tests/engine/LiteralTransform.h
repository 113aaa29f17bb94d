#pragma once
// The HTML-to-text steps written out word for word, for tests only: every
// search starts again at the beginning of the text after each change, and
// lines grow one character at a time. Slow on purpose; the engine must give
// the same results.
#include "platform/StringList.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace literal {

struct Substituted {
    std::string text;
    std::optional<std::int32_t> lastMatchPos;
};

// Only for replacements that do not contain the pattern (otherwise it
// would not end).
inline Substituted SubstituteAll(std::string s, std::string_view pattern, std::string_view replacement)
{
    std::optional<std::int32_t> last;
    if (pattern.empty())
        return {s, last};
    for (std::size_t p; (p = s.find(pattern)) != std::string::npos;) {
        last = static_cast<std::int32_t>(p + 1);
        s.erase(p, pattern.size());
        s.insert(p, replacement);
    }
    return {s, last};
}

inline std::string DeleteTag(std::string s)
{
    for (std::size_t p; (p = s.find('<')) != std::string::npos;) {
        const std::size_t q = s.find('>', p + 1);
        s.erase(p, q == std::string::npos ? std::string::npos : q - p + 1);
    }
    return s;
}

inline std::string DelDoubBlank(std::string s)
{
    for (std::size_t p; (p = s.find("  ")) != std::string::npos;)
        s.erase(p, 1);
    return s;
}

struct TextResult {
    platform::StringList lines;
    std::string wholeText;
    std::optional<std::int32_t> lastMatchPos;
};

inline TextResult HtmlToText(const platform::StringList& lines, std::int32_t charsPerLine,
                             const std::string& ruleLine)
{
    TextResult result;
    std::string whole;
    for (const auto& line : lines)
        whole += line;
    const std::pair<std::string, std::string> rows[] = {
        {"<p>", "\r\n\r\n"}, {"<P>", "\r\n\r\n"}, {"<br>", "\r\n"}, {"<BR>", "\r\n"},
        {"<ol>", "\r\n"},    {"<ul>", "\r\n"},    {"<li>", "\r\n * "}, {"&nbsp;", ""},
        {"<hr>", "\r\n\r\n" + ruleLine + "\r\n"},
    };
    for (const auto& [pattern, replacement] : rows) {
        Substituted s = SubstituteAll(whole, pattern, replacement);
        whole = s.text;
        if (s.lastMatchPos)
            result.lastMatchPos = s.lastMatchPos;
    }
    whole = DelDoubBlank(DeleteTag(whole));
    result.wholeText = whole;

    platform::StringList out;
    std::string current;
    std::int32_t length = 0;
    for (const char c : whole) {
        if (length >= charsPerLine) {
            out.push_back(current);
            current.clear();
            length = 0;
        }
        current += c;
        ++length;
    }
    out.push_back(current);
    result.lines = out;
    return result;
}

// Random texts made of the pieces that matter to the steps: the tag forms
// and the entity whole and in parts, brackets, blanks, line breaks and zero
// bytes, so that matches form across replacements and lines.
class PieceText {
public:
    explicit PieceText(std::uint32_t start) : rng_(start) {}

    // `entities` false leaves out every piece with a '&'.
    std::string Text(std::size_t pieces, bool entities = true)
    {
        static const std::vector<std::string> kPieces = {
            "<p>", "<P>", "<br>", "<BR>", "<ol>", "<ul>", "<li>", "&nbsp;", "<hr>", "&nb", "sp;",
            "&", "nb", "s", "p;", "<", ">", "h", "r", "l", "i", "o", "u", "b", "p", "P", " ", "  ",
            "\r", "\n", "\r\n", std::string(1, '\0'), "a", "xyz", "<b>", "</p>", "<!-- a > b -->",
            "\t", "-",
        };
        std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
        std::string s;
        for (std::size_t i = 0; i < pieces;) {
            const std::string& piece = kPieces[pick(rng_)];
            if (!entities && piece.find('&') != std::string::npos)
                continue;
            s += piece;
            ++i;
        }
        return s;
    }

    // The same kind of text cut into lines at random places.
    platform::StringList Lines(std::size_t pieces, bool entities = true)
    {
        const std::string s = Text(pieces, entities);
        platform::StringList lines;
        std::uniform_int_distribution<std::size_t> cut(0, 7);
        std::size_t start = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (cut(rng_) == 0) {
                lines.push_back(s.substr(start, i - start));
                start = i;
            }
        }
        lines.push_back(s.substr(start));
        return lines;
    }

    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
};

} // namespace literal
