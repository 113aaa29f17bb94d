#include "FileMask.h"

#include "PlainFiles.h"

#include <algorithm>

namespace platform {
namespace {

unsigned char FoldAscii(char c)
{
    auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// '*' and '?' wildcards, ASCII letters folded; the last '*' is the only
// backtracking point, so this is linear in practice.
bool MatchWildcards(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool HasDot(std::string_view name) { return name.find('.') != std::string_view::npos; }

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Windows orders file lists without regard to case; byte order breaks ties
// so that the order never depends on the order of the search.
bool ListOrder(const std::string& a, const std::string& b)
{
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char x = FoldAscii(a[i]);
        unsigned char y = FoldAscii(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return false;
    if (MatchWildcards(name, pattern))
        return true;
    // "x.*" also takes "x" with no extension at all, so "*.*" takes every name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return !HasDot(name) && MatchWildcards(name, pattern.substr(0, pattern.size() - 2));
    // "x." takes "x" with no extension, so "*." takes the names without a dot.
    if (pattern.back() == '.')
        return !HasDot(name) && MatchWildcards(name, pattern.substr(0, pattern.size() - 1));
    return false;
}

StringList ListMatchingFiles(const std::string& folder, const std::string& mask)
{
    // Plain files only: a link to a regular file counts as one (1024|32).
    std::vector<std::string> files;
    if (!detail::ListPlainFiles(folder, files))
        return {};

    // One reading of the folder serves every pattern; the result is that of
    // one search per pattern, a name found by two patterns listed twice.
    StringList names;
    std::string_view rest = mask;
    while (true) {
        std::size_t semicolon = rest.find(';');
        std::string_view pattern = TrimBlanks(rest.substr(0, semicolon));
        if (!pattern.empty()) {
            for (const std::string& name : files) {
                if (MatchesMask(name, pattern))
                    names.push_back(name);
            }
        }
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1);
    }
    std::stable_sort(names.begin(), names.end(), ListOrder);
    return names;
}

} // namespace platform
