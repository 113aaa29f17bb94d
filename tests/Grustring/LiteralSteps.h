#pragma once
// Word-for-word versions of the library's text clean-up steps, for tests
// only. They repeat each search from the start of the text after every
// change, exactly as the steps are written down, and are as slow as that
// implies. The fast functions of the library must give the same texts.
#include <cstddef>
#include <string>
#include <string_view>

#include "Grustring/Grustring.h"

namespace literal {

// A tag: from the first '<' to the first '>' after it, or to the end of
// the text when no '>' follows.
inline std::size_t TagEnd(const std::string& s, std::size_t open)
{
    const std::size_t close = s.find('>', open + 1);
    return close == std::string::npos ? s.size() : close + 1;
}

inline std::string DeleteTag(std::string s)
{
    for (std::size_t p; (p = s.find('<')) != std::string::npos;)
        s.erase(p, TagEnd(s, p) - p);
    return s;
}

inline std::string CopyTag(std::string s)
{
    std::string tags;
    for (std::size_t p; (p = s.find('<')) != std::string::npos;) {
        const std::size_t end = TagEnd(s, p);
        tags += s.substr(p, end - p);
        s.erase(p, end - p);
    }
    return tags;
}

inline std::string DeleteBlank(std::string s)
{
    for (std::size_t p; (p = s.find(' ')) != std::string::npos;)
        s.erase(p, 1);
    return s;
}

inline std::string DelDoubBlank(std::string s)
{
    for (std::size_t p; (p = s.find("  ")) != std::string::npos;)
        s.erase(p, 1);
    return s;
}

// Replaces every occurrence of `from`, left to right, going on after each
// match in what is left of the input: inserted text is not searched again.
inline std::string ReplaceAll(const std::string& s, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out += to;
    }
    out.append(s, pos);
    return out;
}

inline std::string ChangeHSym(std::string s)
{
    for (std::size_t k = 0; k < 5; ++k)
        s = ReplaceAll(s, Grustring::HSym[k], Grustring::TSym[k]);
    return s;
}

inline std::string ChangeTSym(std::string s)
{
    for (std::size_t k = 1; k <= 3; ++k)
        s = ReplaceAll(s, Grustring::TSym[k], Grustring::HSym[k]);
    return ReplaceAll(s, "  ", " &nbsp;");
}

inline bool InSpam(char c)
{
    return std::string_view(Grustring::Spam, sizeof Grustring::Spam).find(c) != std::string_view::npos;
}

// Deletes in place and tests the byte that moves into the freed position.
inline std::string DeleteSpam(std::string s)
{
    for (std::size_t i = 0; i < s.size();) {
        if (InSpam(s[i]))
            s.erase(i, 1);
        else
            ++i;
    }
    return s;
}

// For each byte of the table in its order, deletes its first occurrence
// until there is none.
inline std::string DeleteSpamA(std::string s)
{
    for (const char c : Grustring::Spam)
        for (std::size_t p; (p = s.find(c)) != std::string::npos;)
            s.erase(p, 1);
    return s;
}

} // namespace literal
