// The mask matcher against its rules written out as a plain recursive match.
#include "platform/FileMask.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// '*' any run of bytes, '?' one byte, ASCII letters in either case; the
// table tells for each rest of the name and rest of the pattern whether
// they match, from the ends backwards.
bool Wildcard(std::string_view name, std::string_view pattern)
{
    const std::size_t n = name.size(), m = pattern.size();
    std::vector<std::vector<char>> match(n + 1, std::vector<char>(m + 1, 0));
    match[n][m] = 1;
    for (std::size_t j = m; j-- > 0;) {
        for (std::size_t i = n + 1; i-- > 0;) {
            if (pattern[j] == '*')
                match[i][j] = match[i][j + 1] || (i < n && match[i + 1][j]);
            else if (i < n && (pattern[j] == '?' || Folded(pattern[j]) == Folded(name[i])))
                match[i][j] = match[i + 1][j + 1];
        }
    }
    return match[0][0] != 0;
}

bool HasDot(std::string_view name) { return name.find('.') != std::string_view::npos; }

// A plain match, or for "x.*" and "x." a name without a dot that matches
// "x"; an empty pattern matches nothing.
bool Expected(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return false;
    if (Wildcard(name, pattern))
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return !HasDot(name) && Wildcard(name, pattern.substr(0, pattern.size() - 2));
    if (pattern.back() == '.')
        return !HasDot(name) && Wildcard(name, pattern.substr(0, pattern.size() - 1));
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string pattern = in.ConsumeRandomLengthString(40);
    const std::string name = in.ConsumeRandomLengthString(64);
    if (platform::MatchesMask(name, pattern) != Expected(name, pattern))
        std::abort();
    return 0;
}
