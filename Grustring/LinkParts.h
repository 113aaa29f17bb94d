#pragma once
// Internal to the library: the pieces of web addresses that the link and
// zone functions share, and the two scans behind the tag-based extractors.
// Texts are byte strings; every comparison here is exact unless the name
// says otherwise.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/StringList.h"

namespace Grustring::detail {

inline bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// What precedes the first occurrence of any of `chars`; all of `s` when none
// occurs.
inline std::string_view CutAt(std::string_view s, std::string_view chars)
{
    return s.substr(0, s.find_first_of(chars));
}

// The extension of a text: from its last '.' to the end, provided no '\' or
// ':' stands after that '.'; empty otherwise. '/' plays no part.
inline std::string_view Extension(std::string_view s)
{
    const std::size_t last = s.find_last_of(".\\:");
    if (last == std::string_view::npos || s[last] != '.')
        return {};
    return s.substr(last);
}

// Equal after folding 'a'..'z' onto 'A'..'Z'; no other letter is folded.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// True when `upper` (already upper-cased) is a country code of `zone` or a
// generic zone of `Domain`.
bool IsKnownZone(std::string_view upper);

// The text left after "while `phrase` occurs, delete its first occurrence",
// in one pass: each byte is compared with the phrase at most once, so the
// time is linear in the text for the short phrases used here. An empty
// phrase leaves the text alone.
std::string DeleteEvery(std::string_view text, std::string_view phrase);

// Runs "while `opener` occurs: P = its first occurrence, G = the first '>'
// after P; take the characters between the opener and G; delete P..G" and
// returns what was taken, in order, in one pass like DeleteEvery. With no
// '>' after P the entry runs to the end of the text. `opener` must not be
// empty nor hold a '>'.
platform::StringList CutEntries(std::string_view text, std::string_view opener);

} // namespace Grustring::detail
