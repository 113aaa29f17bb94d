/*
 * Keeps one process-wide code page and maps letter case byte by byte through 256-entry tables
 * built at compile time. Each case call reads the setting, picks a table and indexes it, so a
 * switch takes effect from the next call. Character counting takes its code page as an argument
 * and ignores the setting, while the charset name follows it.
 */
#include "CodePage.h"

#include <array>
#include <atomic>

namespace platform {
namespace {

// Relaxed access is enough: the tables are constants, so no other data has to become visible
// together with this value.
std::atomic<CodePage> g_codePage{CodePage::Utf8};

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

constexpr CaseTables MakeTables(bool cyrillic)
{
    CaseTables t;
    // Start from the identity, so that a byte without a pair maps to itself.
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<unsigned char>(c);
        t.lower[c] = static_cast<unsigned char>(c);
    }
    // Fills one direction in each table: pair(0xA8, 0xB8) sets upper[0xB8] to 0xA8 and lower[0xA8]
    // to 0xB8.
    auto pair = [&t](int upper, int lower) {
        t.upper[lower] = static_cast<unsigned char>(upper);
        t.lower[upper] = static_cast<unsigned char>(lower);
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        pair(c, c + 32);
    if (cyrillic) {
        // Windows-1251: А..Я 0xC0..0xDF / а..я 0xE0..0xFF, plus the letters
        // of the 0x80..0xBF block that Windows maps.
        for (int c = 0xC0; c <= 0xDF; ++c)
            pair(c, c + 32);
        pair(0xA8, 0xB8); // Ё ё
        pair(0x80, 0x90); // Ђ ђ
        pair(0x81, 0x83); // Ѓ ѓ
        pair(0x8A, 0x9A); // Љ љ
        pair(0x8C, 0x9C); // Њ њ
        pair(0x8D, 0x9D); // Ќ ќ
        pair(0x8E, 0x9E); // Ћ ћ
        pair(0x8F, 0x9F); // Џ џ
        pair(0xA1, 0xA2); // Ў ў
        pair(0xA3, 0xBC); // Ј ј
        pair(0xA5, 0xB4); // Ґ ґ
        pair(0xAA, 0xBA); // Є є
        pair(0xAF, 0xBF); // Ї ї
        pair(0xB2, 0xB3); // І і
        pair(0xBD, 0xBE); // Ѕ ѕ
    }
    return t;
}

constexpr CaseTables kAsciiTables = MakeTables(false);
constexpr CaseTables kCp1251Tables = MakeTables(true);

const CaseTables& Tables()
{
    return g_codePage.load(std::memory_order_relaxed) == CodePage::Cp1251 ? kCp1251Tables
                                                                          : kAsciiTables;
}

} // namespace

CodePage ActiveCodePage() { return g_codePage.load(std::memory_order_relaxed); }

void SetActiveCodePage(CodePage cp) { g_codePage.store(cp, std::memory_order_relaxed); }

unsigned char UpperByte(unsigned char c) { return Tables().upper[c]; }

unsigned char LowerByte(unsigned char c) { return Tables().lower[c]; }

std::string UpperCase(std::string_view s)
{
    // Looked up once, so the whole string goes through one table even if the code page is switched
    // meanwhile.
    const auto& table = Tables().upper;
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

std::string LowerCase(std::string_view s)
{
    const auto& table = Tables().lower;
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

std::size_t CharacterCount(CodePage cp, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    if (cp == CodePage::Cp1251)
        return text.size();
    std::size_t count = 0;
    // CharacterLength gives at least 1 and never reaches past `end`, so the loop ends exactly
    // there. Under Utf8, D0 90 41 steps by 2 and 1 and counts 2.
    while (p < end) {
        p += CharacterLength(cp, p, end);
        ++count;
    }
    return count;
}

std::string_view CharsetName()
{
    switch (ActiveCodePage()) {
    case CodePage::Cp1251:
        return "windows-1251";
    case CodePage::Cp936:
        return "gbk";
    case CodePage::Utf8:
        break;
    }
    return "utf-8";
}

} // namespace platform
