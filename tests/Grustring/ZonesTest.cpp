#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

using Grustring::Cp1251;
using Grustring::Domain;
using Grustring::ShortString;
using Grustring::state;
using Grustring::zone;

// Every record holds its length byte, its characters and zeros to the end.
void ExpectZeroPadded(const ShortString& s)
{
    for (std::size_t i = s.size() + 1; i < sizeof s.bytes; ++i)
        ASSERT_EQ(s.bytes[i], 0) << "byte " << i << " of \"" << s.str() << '"';
}

// ---------------------------------------------------------------------------
// The tables.
// ---------------------------------------------------------------------------

TEST(ZoneTables, ZoneHoldsTheCountryCodesInOrder)
{
    const std::string want =
        "AC AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AZ BA BB BD BE BF BG BH BI BJ BM BN "
        "BO BR BS BT BV BW BY BZ CA CC CF CG CH CI CK CL CM CN CO CR CU CV CX CY CZ DE DJ DK "
        "DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GD GE GF GG GH GI GL GM GN GP GQ "
        "GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IO IQ IR IS IT JE JM JO JP KE KG KH "
        "KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD MG MH MK ML MM MN "
        "MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF "
        "PG PH PK PL PM PN PR PS PT PW PY QA RE RO RU RW SA SB SC SD SE SG SH SI SJ SK SL SM "
        "SN SO SR ST SU SV SZ TC TD TF TG TH TJ TK TM TN TO TP TR TT TV TW TZ UA UG UK UM US "
        "UY UZ VA VC VE VG VI VN VU WF WS YE YT YU ZA ZM ZW";
    std::istringstream codes(want);
    std::size_t k = 0;
    for (std::string code; codes >> code; ++k) {
        ASSERT_LT(k, std::size(zone));
        EXPECT_EQ(zone[k].str(), code) << "row " << k + 1;
        ExpectZeroPadded(zone[k]);
    }
    EXPECT_EQ(k, std::size(zone));
    // Ascending without repeats, so at most one entry can match a code.
    EXPECT_TRUE(std::adjacent_find(std::begin(zone), std::end(zone),
                                   [](const ShortString& a, const ShortString& b) {
                                       return a.view() >= b.view();
                                   }) == std::end(zone));
}

TEST(ZoneTables, DomainHoldsTheGenericZones)
{
    const std::vector<std::string> want = {"COM", "NET", "ORG",    "INFO", "BIZ",  "INT", "EDU",
                                           "GOV", "MIL", "NAME", "MUSEUM", "PRO", "AERO", "COOP"};
    ASSERT_EQ(std::size(Domain), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(Domain[k].str(), want[k]);
        ExpectZeroPadded(Domain[k]);
    }
}

// The rows of the state table that are fixed by the library's documentation.
TEST(ZoneTables, StateHoldsTheDocumentedNames)
{
    const struct {
        int row; // counted from 1
        const char* code;
        ShortString name;
    } cases[] = {
        {1, "AC", Cp1251(u8"Остров Вознесения")},
        {9, "AN", Cp1251(u8"Антильские острова (Нидерланд.)")},
        {76, "GF", Cp1251(u8"Гвиана")},
        {90, "GY", Cp1251(u8"Гвиана")},
        {101, "IO", Cp1251(u8"Британская Индийская и Океанская Территория")},
        {163, "NU", Cp1251(u8"Нюи")},
        {183, "RU", Cp1251(u8"Российская Федерация")},
        {201, "SU", Cp1251(u8"Территории бывшего СССР")},
        {220, "UA", Cp1251(u8"Украина")},
        {222, "UK", Cp1251(u8"Великобритания")},
        {224, "US", Cp1251(u8"Соединенные Штаты Америки")},
        {238, "YU", Cp1251(u8"Югославия")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(zone[c.row - 1].str(), c.code);
        EXPECT_EQ(state[c.row - 1].str(), c.name.str());
    }
    // Spelled out in Windows-1251 once, independent of the converter.
    EXPECT_EQ(state[162].str(), "\xCD\xFE\xE8");
}

// Every code has its own name of 3 to 43 characters; only GF and GY share one.
TEST(ZoneTables, EveryCodeHasAName)
{
    std::map<std::string, std::vector<std::string>> codesByName;
    for (std::size_t k = 0; k < std::size(state); ++k) {
        SCOPED_TRACE(zone[k].str());
        EXPECT_GE(state[k].size(), 3u);
        EXPECT_LE(state[k].size(), 43u);
        ExpectZeroPadded(state[k]);
        // Letters of Windows-1251 (0xC0..0xFF, Ё 0xA8, ё 0xB8) and printable ASCII only.
        for (const char ch : state[k].view()) {
            const auto b = static_cast<unsigned char>(ch);
            EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b >= 0xC0 || b == 0xA8 || b == 0xB8) << int(b);
        }
        codesByName[state[k].str()].push_back(zone[k].str());
    }
    for (const auto& [name, codes] : codesByName) {
        if (codes.size() > 1) {
            EXPECT_EQ(codes, (std::vector<std::string>{"GF", "GY"}));
        }
    }
}

// ---------------------------------------------------------------------------
// GetZone
// ---------------------------------------------------------------------------

TEST(GetZone, FindsTheCountryCodeOfTheServer)
{
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        // The extension of the server part, upper-cased, when it is a country code.
        {"http://www.example.ru/page.html", "RU"},
        {"www.example.de", "DE"},
        {"example.de/index.html", "DE"},
        {"http://example.ru", "RU"},
        {"http://Example.Ru", "RU"},
        {"uk", "0"},
        {".uk", "UK"},
        // Only the part before the first '/' counts.
        {"example.ru/dir.fr", "RU"},
        {"example/dir.fr", "0"},
        // Generic zones, unknown codes and a missing extension give the none marker.
        {"example.com", "0"},
        {"http://example.gb", "0"},
        {"http://localhost/", "0"},
        {"example.", "0"},
        {"", "0"},
        // A ':' or '\' after the last '.' leaves no extension.
        {"http://example.ru:8080/", "0"},
        {"example.ru\\x", "0"},
        // Only "http://" in small letters is removed.
        {"https://example.ru/", "0"},
        {"HTTP://example.ru/", "0"},
        {"http://http://example.ru/", "0"},
        // Only the first 255 characters of the address after "http://" count.
        {"http://" + std::string(252, 'x') + ".ru", "RU"},
        {"http://" + std::string(253, 'x') + ".ru", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::GetZone(c.in).str(), c.want);
    }
}

TEST(GetZone, ReturnsTheTableEntryForEveryCode)
{
    for (const ShortString& code : zone) {
        const std::string link = "http://www.example." + platform::LowerCase(code.view()) + "/index.html";
        const ShortString got = Grustring::GetZone(link);
        EXPECT_EQ(got, code) << link;
        ExpectZeroPadded(got);
    }
}

// ---------------------------------------------------------------------------
// ZoneToState
// ---------------------------------------------------------------------------

TEST(ZoneToState, NamesTheCountryOfACode)
{
    const struct {
        std::string in;
        ShortString want;
    } cases[] = {
        // Any letter case of a listed code.
        {"RU", Cp1251(u8"Российская Федерация")},
        {"ru", Cp1251(u8"Российская Федерация")},
        {"uK", Cp1251(u8"Великобритания")},
        // Anything else, even a blank too many, gives the none marker.
        {"COM", ShortString("0")},
        {"GB", ShortString("0")},
        {"R", ShortString("0")},
        {"", ShortString("0")},
        {"RU ", ShortString("0")},
        {" RU", ShortString("0")},
        {std::string("RU\0", 3), ShortString("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::ZoneToState(ShortString(c.in)).str(), c.want.str());
    }
}

TEST(ZoneToState, ReturnsTheNameOnTheSameRowForEveryCode)
{
    for (std::size_t k = 0; k < std::size(zone); ++k) {
        SCOPED_TRACE(zone[k].str());
        EXPECT_EQ(Grustring::ZoneToState(zone[k]), state[k]);
        EXPECT_EQ(Grustring::ZoneToState(ShortString(platform::LowerCase(zone[k].view()))), state[k]);
    }
}

// Upper-casing follows the active code page; Cyrillic look-alikes of the
// Latin letters never match a code.
TEST(ZoneToState, CyrillicLettersAreNotCodes)
{
    const platform::ScopedCodePage cp1251(platform::CodePage::Cp1251);
    EXPECT_EQ(Grustring::ZoneToState(ShortString("ua")), state[219]);
    EXPECT_EQ(Grustring::ZoneToState(Cp1251(u8"ру")).str(), "0");
    EXPECT_EQ(Grustring::GetZone("example.\xF0\xF3").str(), "0");
}

} // namespace
