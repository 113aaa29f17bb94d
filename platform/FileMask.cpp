#include "FileMask.h"

#include "PlainFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
    // The usual mask, "*" and a fixed ending ("*.html"), is a comparison of
    // the name's ending: the loop below would try it at every position.
    if (!pattern.empty() && pattern[0] == '*' && pattern.find_first_of("*?", 1) == std::string_view::npos) {
        const std::string_view ending = pattern.substr(1);
        return name.size() >= ending.size() &&
               std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                          [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
    }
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

bool HasUpperAscii(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A name of the list and its sort key: the name with ASCII letters folded.
struct Keyed {
    std::string_view folded;
    std::uint32_t file; // index into the folder's files
};

// Windows orders file lists without regard to case; byte order breaks ties
// so that the order never depends on the order of the search. Over folded
// keys: the folded bytes, then the shorter name first, then the bytes.
bool ListOrder(const Keyed& a, const Keyed& b, const std::vector<std::string>& files)
{
    const std::size_t common = std::min(a.folded.size(), b.folded.size());
    if (const int c = std::memcmp(a.folded.data(), b.folded.data(), common); c != 0)
        return c < 0;
    if (a.folded.size() != b.folded.size())
        return a.folded.size() < b.folded.size();
    return files[a.file] < files[b.file];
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
    return MatchingFiles(files, mask);
}

StringList MatchingFiles(const std::vector<std::string>& files, const std::string& mask)
{
    std::vector<std::string_view> patterns;
    std::string_view rest = mask;
    while (true) {
        const std::size_t semicolon = rest.find(';');
        if (const std::string_view pattern = TrimBlanks(rest.substr(0, semicolon)); !pattern.empty())
            patterns.push_back(pattern);
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1);
    }

    // One reading of the folder serves every pattern; the result is that of
    // one search per pattern, a name found by two patterns listed twice.
    // Names of capital letters get a folded copy as their key; the others
    // are their own key. The copies are laid out first, so the keys that
    // point into them stay valid.
    std::vector<std::uint32_t> matches;
    matches.reserve(files.size());
    std::size_t foldedBytes = 0;
    for (std::uint32_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i];
        const auto found = std::count_if(patterns.begin(), patterns.end(),
                                         [&](std::string_view pattern) { return MatchesMask(name, pattern); });
        matches.insert(matches.end(), static_cast<std::size_t>(found), i);
        if (found > 0 && HasUpperAscii(name))
            foldedBytes += name.size();
    }
    std::string folded;
    folded.reserve(foldedBytes);
    std::vector<Keyed> keyed;
    keyed.reserve(matches.size());
    for (std::uint32_t i : matches) {
        const std::string& name = files[i];
        if (!HasUpperAscii(name)) {
            keyed.push_back({name, i});
            continue;
        }
        const std::size_t at = folded.size();
        for (char c : name)
            folded.push_back(static_cast<char>(FoldAscii(c)));
        keyed.push_back({std::string_view(folded).substr(at, name.size()), i});
    }
    // Names that compare equal are the same bytes: any sort gives one order.
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return ListOrder(a, b, files); });

    StringList names;
    names.reserve(keyed.size());
    for (const Keyed& k : keyed)
        names.push_back(files[k.file]);
    return names;
}

} // namespace platform
