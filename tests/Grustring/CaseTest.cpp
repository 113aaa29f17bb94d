#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <limits>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <wctype.h>

#include "platform/CodePage.h"

using Grustring::Cp1251;
using platform::CodePage;
using platform::ScopedCodePage;

namespace {

// Windows-1251 bytes from readable source text.
std::string W(const Grustring::ShortString& s) { return s.str(); }

// ---------------------------------------------------------------------------
// The case tables of the code pages, checked against their definition.
// ---------------------------------------------------------------------------

// What each byte of Windows-1251 stands for in Unicode, from the C library's
// converter (nothing for the one unassigned byte).
std::array<std::optional<wchar_t>, 256> Cp1251ToUnicode()
{
    std::array<std::optional<wchar_t>, 256> table;
    const iconv_t cd = iconv_open("WCHAR_T", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char* inPtr = &in;
        std::size_t inLeft = 1;
        wchar_t out = 0;
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            table[b] = out;
    }
    iconv_close(cd);
    return table;
}

// Windows maps a byte by decoding it, taking the Unicode case partner and
// encoding that back; a partner outside the code page leaves the byte.
std::array<unsigned char, 256> Cp1251Case(locale_t unicodeLocale, bool upper)
{
    const auto unicode = Cp1251ToUnicode();
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = static_cast<unsigned char>(b);
        if (!unicode[b])
            continue;
        const auto c = static_cast<wint_t>(*unicode[b]);
        const auto partner = static_cast<wchar_t>(upper ? towupper_l(c, unicodeLocale)
                                                        : towlower_l(c, unicodeLocale));
        for (int other = 0; other < 256; ++other) {
            if (unicode[other] == partner)
                table[b] = static_cast<unsigned char>(other);
        }
    }
    return table;
}

std::array<unsigned char, 256> AsciiCase(bool upper)
{
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = static_cast<unsigned char>(b);
        if (upper && b >= 'a' && b <= 'z')
            table[b] = static_cast<unsigned char>(b - 'a' + 'A');
        if (!upper && b >= 'A' && b <= 'Z')
            table[b] = static_cast<unsigned char>(b - 'A' + 'a');
    }
    return table;
}

// Keeps EngLet and RusLet for the test and puts them back afterwards.
class LayoutGuard {
public:
    LayoutGuard() : eng_(Grustring::EngLet), rus_(Grustring::RusLet) {}
    ~LayoutGuard()
    {
        Grustring::EngLet = eng_;
        Grustring::RusLet = rus_;
    }
    LayoutGuard(const LayoutGuard&) = delete;
    LayoutGuard& operator=(const LayoutGuard&) = delete;

private:
    std::string eng_;
    std::string rus_;
};

// The replacement as written down: at each position the pairs are tried in
// order, and a character already replaced is compared again with the later
// pairs.
std::string SlowReplace(std::string s, const std::string& from, const std::string& to)
{
    for (char& c : s) {
        for (std::size_t j = 0; j < from.size(); ++j) {
            if (c == from[j])
                c = to[j];
        }
    }
    return s;
}

} // namespace

// Utf8 and Cp936 map 'a'..'z' only; Cp1251 maps every byte whose Unicode
// case partner is also in Windows-1251, the way Windows does.
TEST(CodePageCase, EveryByteMapsAsItsCodePageDefines)
{
    const locale_t unicodeLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    ASSERT_NE(unicodeLocale, locale_t{}) << "the C.UTF-8 locale is needed to check Windows-1251";
    ASSERT_TRUE(Cp1251ToUnicode()[0xC0].has_value()) << "iconv cannot decode CP1251";
    struct {
        CodePage page;
        std::array<unsigned char, 256> upper;
        std::array<unsigned char, 256> lower;
    } cases[] = {
        {CodePage::Utf8, AsciiCase(true), AsciiCase(false)},
        {CodePage::Cp936, AsciiCase(true), AsciiCase(false)},
        {CodePage::Cp1251, Cp1251Case(unicodeLocale, true), Cp1251Case(unicodeLocale, false)},
    };
    freelocale(unicodeLocale);
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        const ScopedCodePage page(c.page);
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            ASSERT_EQ(platform::UpperByte(static_cast<unsigned char>(b)), c.upper[b]);
            ASSERT_EQ(platform::LowerByte(static_cast<unsigned char>(b)), c.lower[b]);
        }
        const std::string upper = platform::UpperCase(all);
        const std::string lower = platform::LowerCase(all);
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(static_cast<unsigned char>(upper[b]), c.upper[b]) << b;
            EXPECT_EQ(static_cast<unsigned char>(lower[b]), c.lower[b]) << b;
        }
    }
}

TEST(ToLetInteger, TrueWhenEveryCharacterIsADigit)
{
    std::string longDigits;
    for (int i = 0; i < 300; ++i)
        longDigits += static_cast<char>('0' + i % 10);
    std::string longWithLetter = longDigits;
    longWithLetter[289] = 'x';

    struct {
        std::string in;
        bool want;
    } cases[] = {
        // Only the ten characters of LetInteger count; the empty text has no
        // other character.
        {"", true},
        {"0123", true},
        {"9876543210", true},
        {longDigits, true},
        // A single other character anywhere makes it false.
        {"12a", false},
        {"-5", false},
        {"1.5", false},
        {" 1", false},
        {"1 ", false},
        {std::string("1\0" "2", 3), false},
        {"\xB3", false}, // a digit-like byte of another code page
        {longWithLetter, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::ToLetInteger(c.in), c.want);
    }
    EXPECT_EQ(std::string(Grustring::LetInteger, sizeof Grustring::LetInteger), "0123456789");
}

TEST(LargeLtterStr, UpperCasesOnlyTheGivenPosition)
{
    struct {
        std::string in;
        std::int32_t pos;
        std::string want;
    } cases[] = {
        // The character at the position (counted from 1) is upper-cased.
        {"abc", 2, "aBc"},
        {"abc", 1, "Abc"},
        {"abc", 3, "abC"},
        {"1bc", 1, "1bc"},
        {"aBc", 2, "aBc"},
        // Outside the text nothing changes and the text comes back whole.
        {"abc", 0, "abc"},
        {"abc", -1, "abc"},
        {"abc", 4, "abc"},
        {"abc", std::numeric_limits<std::int32_t>::min(), "abc"},
        {"abc", std::numeric_limits<std::int32_t>::max(), "abc"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + " @" + std::to_string(c.pos));
        EXPECT_EQ(Grustring::LargeLtterStr(c.in, c.pos), c.want);
    }
}

TEST(LargeStr, UpperCasesTheFirstCharacterAndEveryOneAfterABlank)
{
    struct {
        std::string in;
        std::string want;
    } cases[] = {
        {"hello big world", "Hello Big World"},
        // Nothing is lower-cased.
        {"hELLO wORLD", "HELLO WORLD"},
        // A leading blank: the blank is "upper-cased" as itself, the letter
        // after it as a letter after a blank.
        {" a", " A"},
        {"a  b", "A  B"},
        {"a ", "A "},
        // A tab is not a blank.
        {"x\ty", "X\ty"},
        {"1st place", "1st Place"},
        {"", ""},
        // Under the default code page, bytes above 127 are left alone.
        {W(Cp1251(u8"привет мир")), W(Cp1251(u8"привет мир"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::LargeStr(c.in), c.want);
    }
}

// Under Windows-1251 the Cyrillic letters have upper-case forms too.
TEST(LargeStr, UpperCasesCyrillicUnderWindows1251)
{
    const ScopedCodePage page(CodePage::Cp1251);
    EXPECT_EQ(Grustring::LargeStr(W(Cp1251(u8"привет мир ёлка"))), W(Cp1251(u8"Привет Мир Ёлка")));
    EXPECT_EQ(Grustring::LargeLtterStr(W(Cp1251(u8"эхо")), 2), W(Cp1251(u8"эХо")));
}

TEST(AbbrevStr, UpperCasedInitialsOfTheWords)
{
    struct {
        std::string in;
        std::string want;
    } cases[] = {
        // Codes 0..32 go from both ends, blank runs count as one blank.
        {"  hello big   world ", "HBW"},
        {std::string("\t\r\n\x01one") + '\0' + ' ', "O"},
        {"one", "O"},
        {"1st place", "1P"},
        {"a b c d", "ABCD"},
        // Inside the text only blanks separate words: a tab is the initial
        // of the "word" after a blank, and glues the letters around it.
        {"a \tb", "A\t"},
        {"a\tb c", "AC"},
        // Nothing left after trimming.
        {"", ""},
        {"   ", ""},
        {std::string("\0 \t", 3), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::AbbrevStr(c.in), c.want);
    }
}

TEST(AbbrevStr, UpperCasesCyrillicInitialsUnderWindows1251)
{
    const ScopedCodePage page(CodePage::Cp1251);
    EXPECT_EQ(Grustring::AbbrevStr(W(Cp1251(u8"  союз   советских социалистических республик "))),
              W(Cp1251(u8"СССР")));
    EXPECT_EQ(Grustring::AbbrevStr(W(Cp1251(u8"ёж и уж"))), W(Cp1251(u8"ЁИУ")));
}

TEST(SrtTotrS, ReversesTheCharacters)
{
    struct {
        std::string in;
        std::string want;
    } cases[] = {
        {"abc", "cba"},
        {"", ""},
        {"x", "x"},
        {std::string("a\0b", 3), std::string("b\0a", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::SrtTotrS(c.in), c.want);
    }
}

// The two layouts pair 66 distinct keys; no Russian character is also a
// Latin one, so each character is replaced at most once.
TEST(KeyboardLayouts, InitialValuesPairTheKeysOfTheTwoLayouts)
{
    EXPECT_EQ(Grustring::EngLet,
              "`qwertyuiop[]asdfghjkl;'zxcvbnm,.~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>");
    EXPECT_EQ(Grustring::RusLet,
              W(Cp1251(u8"ёйцукенгшщзхъфывапролджэячсмитьбюЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ")));
    ASSERT_EQ(Grustring::EngLet.size(), 66u);
    ASSERT_EQ(Grustring::RusLet.size(), 66u);
    std::array<int, 256> seen{};
    for (const char c : Grustring::EngLet + Grustring::RusLet)
        EXPECT_EQ(++seen[static_cast<unsigned char>(c)], 1) << static_cast<int>(static_cast<unsigned char>(c));
    EXPECT_EQ(Grustring::EngToRus(Grustring::EngLet), Grustring::RusLet);
    EXPECT_EQ(Grustring::RusToEng(Grustring::RusLet), Grustring::EngLet);
}

TEST(KeyboardLayouts, TextTypedOnTheWrongLayoutIsConverted)
{
    struct {
        std::string eng;
        std::string rus;
    } cases[] = {
        {"ghbdtn", W(Cp1251(u8"привет"))},
        {"Ghbdtn", W(Cp1251(u8"Привет"))},
        {"~`", W(Cp1251(u8"Ёё"))},
        {"[]{};':\",.<>", W(Cp1251(u8"хъХЪжэЖЭбюБЮ"))},
        {"Z ghbdtn!", W(Cp1251(u8"Я привет!"))},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eng);
        EXPECT_EQ(Grustring::EngToRus(c.eng), c.rus);
        EXPECT_EQ(Grustring::RusToEng(c.rus), c.eng);
    }
    // Characters outside the layouts stay.
    EXPECT_EQ(Grustring::EngToRus("123/?"), "123/?");
    EXPECT_EQ(Grustring::RusToEng("abc 123"), "abc 123");
    EXPECT_EQ(Grustring::RusToEng(W(Cp1251(u8"Ё"))), "~");
}

// The conversion does not depend on the code page.
TEST(KeyboardLayouts, SameUnderWindows1251)
{
    const ScopedCodePage page(CodePage::Cp1251);
    EXPECT_EQ(Grustring::EngToRus("ghbdtn"), W(Cp1251(u8"привет")));
    EXPECT_EQ(Grustring::RusToEng(W(Cp1251(u8"привет"))), "ghbdtn");
}

// Assigned layouts are read at every call; a character already replaced
// is compared again with the later pairs only.
TEST(KeyboardLayouts, AssignedLayoutsApplyThePairsInOrder)
{
    const LayoutGuard guard;
    struct {
        std::string eng;
        std::string rus;
        std::string in;
        std::string toRus;
        std::string toEng;
    } cases[] = {
        // a->b then b->c: an 'a' goes on to 'c'. Backwards b->a is tried
        // before c->b: a 'c' stops at 'b'.
        {"ab", "bc", "abc", "ccc", "aab"},
        // b->c is tried before a->b: an 'a' stops at 'b'. Backwards c->b
        // then b->a: a 'c' goes on to 'a'.
        {"ba", "cb", "abc", "bcc", "aaa"},
        // A pair that maps a character to itself changes nothing; a later
        // pair for the same character still applies.
        {"aa", "ax", "a", "x", "a"},
        // Pairs beyond the shorter text are not used.
        {"abc", "x", "abcx", "xbcx", "abca"},
        // Empty layouts change nothing.
        {"", "", "abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eng + " / " + c.rus);
        Grustring::EngLet = c.eng;
        Grustring::RusLet = c.rus;
        EXPECT_EQ(Grustring::EngToRus(c.in), c.toRus);
        EXPECT_EQ(Grustring::RusToEng(c.in), c.toEng);
    }
}

// The table-driven conversion gives what trying every pair at every
// position gives, for assigned layouts with repeats and chains and for the
// initial ones.
TEST(KeyboardLayouts, SameTextsAsTryingEveryPairAtEveryPosition)
{
    const LayoutGuard guard;
    std::mt19937 rng(7001u);
    const std::string alphabet = std::string("abcxy\xFF", 6) + '\0';
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto randomText = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s)
            c = alphabet[letter(rng)];
        return s;
    };
    for (int run = 0; run < 3000; ++run) {
        const std::size_t pairs = length(rng);
        Grustring::EngLet = randomText(pairs);
        Grustring::RusLet = randomText(pairs);
        const std::string text = randomText(length(rng) + 4);
        SCOPED_TRACE(testing::PrintToString(Grustring::EngLet) + " / " +
                     testing::PrintToString(Grustring::RusLet) + " on " + testing::PrintToString(text));
        ASSERT_EQ(Grustring::EngToRus(text), SlowReplace(text, Grustring::EngLet, Grustring::RusLet));
        ASSERT_EQ(Grustring::RusToEng(text), SlowReplace(text, Grustring::RusLet, Grustring::EngLet));
    }

    Grustring::EngLet = "`qwertyuiop[]asdfghjkl;'zxcvbnm,.~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>";
    Grustring::RusLet = W(Cp1251(u8"ёйцукенгшщзхъфывапролджэячсмитьбюЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ"));
    for (int run = 0; run < 500; ++run) {
        std::string text(length(rng) * 4, '\0');
        for (char& c : text)
            c = static_cast<char>(byte(rng));
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_EQ(Grustring::EngToRus(text), SlowReplace(text, Grustring::EngLet, Grustring::RusLet));
        ASSERT_EQ(Grustring::RusToEng(text), SlowReplace(text, Grustring::RusLet, Grustring::EngLet));
    }
}

TEST(SimStrPro, ScoresHundredDivLengthPerMatchingPosition)
{
    struct {
        std::string first;
        std::string second;
        std::int32_t want;
    } cases[] = {
        // (100 div L) * M: the remainder of the division is lost first.
        {"abc", "abc", 99},
        {"ab", "ab", 100},
        {"abcd", "abXd", 75},
        {"abc", "xbc", 66},
        // Positions past the end of the second text do not match; its
        // characters past the first text's length are ignored.
        {"abcd", "ab", 50},
        {"ab", "abcdef", 100},
        {"abc", "", 0},
        // Exact, case-sensitive comparison.
        {"abc", "ABC", 0},
        // 100 div L is 1 up to L = 100, 0 beyond.
        {std::string(100, 'a'), std::string(100, 'a'), 100},
        {std::string(101, 'a'), std::string(101, 'a'), 0},
        // An empty first text has no position to match and scores 0.
        {"", "", 0},
        {"", "abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        EXPECT_EQ(Grustring::SimStrPro(c.first, c.second), c.want);
    }
}
