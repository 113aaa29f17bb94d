#include "Grustring/Grustring.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Grustring {

namespace {

constexpr char kBlank = ' ';

bool IsBlankOnly(const AnsiString& line)
{
    return line.find_first_not_of(kBlank) == AnsiString::npos;
}

} // namespace

// Every line is rewritten, also one without blanks; a line of blanks only
// becomes empty and stays in the list.
StringList& DelBlankStrings(StringList& list)
{
    for (AnsiString& line : list)
        std::erase(line, kBlank);
    return list;
}

StringList& DelEmpStrings(StringList& list)
{
    std::erase_if(list, IsBlankOnly);
    return list;
}

// Keeps the first occurrence of every line in place and drops the later
// ones, the order of the survivors unchanged: what comparing every line
// with all lines after it and deleting the equal ones gives, in one pass.
StringList& DeleteCopy(StringList& list)
{
    // Decide first, move afterwards: the views point into the lines, which
    // must not move while the set holds them.
    std::vector<bool> keep(list.size());
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            keep[i] = seen.insert(list[i]).second;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!keep[i])
            continue;
        if (out != i)
            list[out] = std::move(list[i]);
        ++out;
    }
    list.resize(out);
    return list;
}

// Deleting the lines equal to each mask line in turn removes exactly the
// lines that occur anywhere in the mask, so one pass with a set of the mask
// lines does the same. When the mask is the list itself, the mask is what
// the list held on entry: every line goes.
StringList DelCopyMask(StringList& list, const StringList& mask)
{
    if (&list == &mask) {
        list.clear();
        return {};
    }
    if (!mask.empty() && !list.empty()) {
        const std::unordered_set<std::string_view> masked(mask.begin(), mask.end());
        std::erase_if(list, [&masked](const AnsiString& line) { return masked.contains(line); });
    }
    return StringList(list.begin(), list.end());
}

} // namespace Grustring
