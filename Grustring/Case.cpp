#include "Grustring/Grustring.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/CodePage.h"

namespace Grustring {

const char LetInteger[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

namespace {

// The two layouts key for key, row by row: the number row with its
// left-hand key, the three letter rows, then the same with Shift.
constexpr std::string_view kEngLetInitial =
    "`qwertyuiop[]"
    "asdfghjkl;'"
    "zxcvbnm,."
    "~QWERTYUIOP{}"
    "ASDFGHJKL:\""
    "ZXCVBNM<>";
constexpr ShortString kRusLetInitial = Cp1251(
    u8"ёйцукенгшщзхъ"
    u8"фывапролджэ"
    u8"ячсмитьбю"
    u8"ЁЙЦУКЕНГШЩЗХЪ"
    u8"ФЫВАПРОЛДЖЭ"
    u8"ЯЧСМИТЬБЮ");
static_assert(kEngLetInitial.size() == 66 && kRusLetInitial.size() == 66);

constexpr char kBlank = ' ';

char Upper(char c)
{
    return static_cast<char>(platform::UpperByte(static_cast<unsigned char>(c)));
}

// The byte-for-byte result of trying the pairs (from[j] -> to[j]) in order,
// j = 0, 1, ..., on one character, where a character already replaced may
// match again at a later pair. That is the composition g_n o ... o g_1 of
// the one-pair replacements; built from the last pair backwards, each pair
// changes one entry: result[from[j]] = result[to[j]]. Pairs beyond the
// shorter of the two texts are ignored.
std::array<unsigned char, 256> PairTable(std::string_view from, std::string_view to)
{
    std::array<unsigned char, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<unsigned char>(b);
    for (std::size_t j = std::min(from.size(), to.size()); j-- > 0;)
        table[static_cast<unsigned char>(from[j])] = table[static_cast<unsigned char>(to[j])];
    return table;
}

AnsiString ReplacePairs(const AnsiString& s, std::string_view from, std::string_view to)
{
    if (s.empty())
        return s;
    const auto table = PairTable(from, to);
    AnsiString out(s);
    for (char& c : out)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace

AnsiString EngLet(kEngLetInitial);
AnsiString RusLet(kRusLetInitial.view());

bool ToLetInteger(const AnsiString& s)
{
    const std::string_view digits(LetInteger, sizeof LetInteger);
    return std::all_of(s.begin(), s.end(),
                       [digits](char c) { return digits.find(c) != std::string_view::npos; });
}

// A position below 1 or past the end changes nothing: the text comes back
// as it was.
AnsiString LargeLtterStr(const AnsiString& s, std::int32_t pos)
{
    AnsiString out(s);
    if (pos >= 1 && static_cast<std::size_t>(pos) <= out.size())
        out[static_cast<std::size_t>(pos) - 1] = Upper(out[static_cast<std::size_t>(pos) - 1]);
    return out;
}

// Upper-casing never makes or removes a blank, so the characters after the
// blanks can be mapped in the same copy, left to right.
AnsiString LargeStr(const AnsiString& s)
{
    if (s.empty())
        return s;
    AnsiString out = LargeLtterStr(s, 1);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == kBlank)
            out[i + 1] = Upper(out[i + 1]);
    }
    return out;
}

AnsiString AbbrevStr(const AnsiString& s)
{
    const auto isEdge = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto first = std::find_if_not(s.begin(), s.end(), isEdge);
    const auto last = std::find_if_not(s.rbegin(), s.rend(), isEdge).base();
    if (first >= last)
        return {};
    const AnsiString words = DelDoubBlank(AnsiString(first, last));
    // The trimmed text ends in a character above 32, so every blank has a
    // character after it.
    AnsiString initials(1, words[0]);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == kBlank)
            initials += words[i + 1];
    }
    return platform::UpperCase(initials);
}

AnsiString SrtTotrS(const AnsiString& s)
{
    return AnsiString(s.rbegin(), s.rend());
}

AnsiString EngToRus(const AnsiString& s)
{
    return ReplacePairs(s, EngLet, RusLet);
}

AnsiString RusToEng(const AnsiString& s)
{
    return ReplacePairs(s, RusLet, EngLet);
}

// The score is (100 div L) * M for a first text of L characters, M of them
// matched in place. An empty first text has nothing to match and scores 0.
std::int32_t SimStrPro(const AnsiString& first, const AnsiString& second)
{
    const std::size_t length = first.size();
    if (length == 0)
        return 0;
    const std::size_t common = std::min(length, second.size());
    std::size_t matched = 0;
    for (std::size_t i = 0; i < common; ++i) {
        if (first[i] == second[i])
            ++matched;
    }
    return static_cast<std::int32_t>((100 / length) * matched);
}

} // namespace Grustring
