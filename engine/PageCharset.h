#pragma once
// The charset a page is read in, and its bytes as the UTF-8 that readable
// text parses (Readable.h). A byte-order mark settles the charset, else the
// page's own <meta> declaration among its first 16 KiB, else UTF-8 when the
// bytes are valid UTF-8, else what uchardet detects (WINDOWS-1252 when it
// detects nothing). Charsets are iconv names.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kUtf8Name = "UTF-8";

// An iconv name for a charset label ("latin1", "gb2312"), or "" when iconv
// has none; the labels the web reads as another charset are mapped to it
// (UTF-16 declared in a page's own bytes is read as UTF-8).
std::string CharsetForLabel(std::string label);

// The charset that the first bytes of a page settle: a byte-order mark or
// the page's own declaration; "" when it takes the whole page to know.
std::string HeadCharset(std::string_view bytes);

// The charset the page is read in ("UTF-8" for UTF-8).
std::string PageCharset(std::string_view bytes);

// The page as UTF-8 in `storage`, or, when its bytes are already clean
// UTF-8, a view of them (no copy of a big page); without a byte-order mark,
// every byte that begins no well-formed character and every zero byte
// replaced by U+FFFD. A charset given from outside the page (`given`, an
// iconv name) yields only to a byte-order mark.
std::string_view PageText(std::string_view bytes, std::string& storage, const std::string& given = {});

// Whether `bytes` are well-formed UTF-8 throughout.
bool IsUtf8(std::string_view bytes);

// `text` with every byte that begins no well-formed UTF-8 character and
// every zero byte replaced by U+FFFD; nullopt when there is none.
std::optional<std::string> CleanedUtf8(std::string_view text);

// The length of the start of `bytes` that holds no UTF-8 character cut by
// its end.
std::size_t WithoutCutCharacter(std::string_view bytes);

// ASCII case folding, for the names of tags and charsets.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// True when `text` holds `word` (lower case) at `at`, ASCII letters in any case.
inline bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - std::min(at, text.size()) < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (AsciiLower(text[at + i]) != word[i])
            return false;
    }
    return true;
}

} // namespace engine
