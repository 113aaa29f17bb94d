#pragma once
// The HTML-to-text steps written out word for word, for tests only: every
// search starts again at the beginning of the text after each change, and
// lines grow one character at a time. Slow on purpose; the engine must give
// the same results. The tag and blank steps are the library's, written out
// once in tests/Grustring/LiteralSteps.h.
#include "../Grustring/LiteralSteps.h"
#include "platform/CodePage.h"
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

// The bytes of the character that starts at s[i] in code page `cp`, found
// by decoding: a UTF-8 sequence counts as one character only when it
// decodes to a scalar value in its shortest form; a GBK lead byte only
// with a trail byte after it.
inline std::size_t CharBytes(const std::string& s, std::size_t i, platform::CodePage cp)
{
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (cp == platform::CodePage::Cp1251 || c < 0x80)
        return 1;
    if (cp == platform::CodePage::Cp936) {
        const bool lead = c >= 0x81 && c <= 0xFE;
        const bool trail = i + 1 < s.size() && byte(i + 1) >= 0x40 && byte(i + 1) <= 0xFE && byte(i + 1) != 0x7F;
        return lead && trail ? 2 : 1;
    }
    std::size_t need = 0;
    std::uint32_t value = 0, least = 0;
    if ((c & 0xE0) == 0xC0) {
        need = 2, value = c & 0x1Fu, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        need = 3, value = c & 0x0Fu, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        need = 4, value = c & 0x07u, least = 0x10000;
    } else {
        return 1;
    }
    if (i + need > s.size())
        return 1;
    for (std::size_t k = 1; k < need; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 1;
        value = value << 6 | (byte(i + k) & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    return need;
}

// True when every byte of `s` belongs to a well-formed UTF-8 character.
inline bool ValidUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = CharBytes(s, i, platform::CodePage::Utf8);
        if (n == 1 && static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
        i += n;
    }
    return true;
}

// The lines of a file's bytes, one byte at a time: breaks at CR LF, CR and
// LF, none kept; no empty line after a final break; a zero byte ends all.
inline platform::StringList SplitLines(const std::string& bytes)
{
    platform::StringList lines;
    std::string line;
    bool open = false; // bytes since the last break
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += bytes[i];
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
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

    // Step 5, one character of the active code page at a time.
    const platform::CodePage cp = platform::ActiveCodePage();
    platform::StringList out;
    std::string current;
    std::int32_t length = 0;
    for (std::size_t i = 0; i < whole.size();) {
        const std::size_t n = CharBytes(whole, i, cp);
        if (length >= charsPerLine) {
            out.push_back(current);
            current.clear();
            length = 0;
        }
        current += whole.substr(i, n);
        ++length;
        i += n;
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

    // `entities` false leaves out every piece with a '&'; `multiByte` adds
    // UTF-8 and GBK characters, whole and broken.
    std::string Text(std::size_t pieces, bool entities = true, bool multiByte = false)
    {
        static const std::vector<std::string> kPieces = {
            "<p>", "<P>", "<br>", "<BR>", "<ol>", "<ul>", "<li>", "&nbsp;", "<hr>", "&nb", "sp;",
            "&", "nb", "s", "p;", "<", ">", "h", "r", "l", "i", "o", "u", "b", "p", "P", " ", "  ",
            "\r", "\n", "\r\n", std::string(1, '\0'), "a", "xyz", "<b>", "</p>", "<!-- a > b -->",
            "\t", "-",
        };
        static const std::vector<std::string> kMultiByte = {
            "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xD0\xB4", // é 中 😀 д
            "\xE4\xB8", "\xC3", "\xA9", "\x80", "\xF0\x9F", "\xBF\xBF",      // broken
            "\xED\xA0\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xF4\x90\x80\x80", "\xFF", // never well-formed
            "\xD6\xD0", "\x81\x40", "\x81", "\x81\x7F", "\xFE",                 // GBK
        };
        const std::size_t total = kPieces.size() + (multiByte ? kMultiByte.size() : 0);
        std::uniform_int_distribution<std::size_t> pick(0, total - 1);
        std::string s;
        for (std::size_t i = 0; i < pieces;) {
            const std::size_t k = pick(rng_);
            const std::string& piece = k < kPieces.size() ? kPieces[k] : kMultiByte[k - kPieces.size()];
            if (!entities && piece.find('&') != std::string::npos)
                continue;
            s += piece;
            ++i;
        }
        return s;
    }

    // The same kind of text cut into lines at random places.
    platform::StringList Lines(std::size_t pieces, bool entities = true, bool multiByte = false)
    {
        const std::string s = Text(pieces, entities, multiByte);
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
