/*
 * Pins the sizes of the exported tables at compile time, then checks how ShortString stores, cuts
 * and converts text.
 */
#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

using Grustring::ShortString;

// The exported tables have the exact entry counts and byte sizes of the
// library's binary interface.
static_assert(sizeof(Grustring::Arbits) == 5120);
static_assert(sizeof(Grustring::zone) == 61696);
static_assert(sizeof(Grustring::state) == 61696);
static_assert(sizeof(Grustring::Domain) == 3584);
static_assert(sizeof(Grustring::LetInteger) == 10);
static_assert(sizeof(Grustring::Spam) == 32);
static_assert(std::size(Grustring::HSym) == 5 && std::size(Grustring::TSym) == 5);

TEST(ShortString, RecordHoldsLengthCharactersThenZeros)
{
    // The explicit length 4 carries the zero byte and 'c' along; a view of the bare literal would
    // end after "ab".
    const ShortString s(std::string_view("ab\0c", 4));
    EXPECT_EQ(s.bytes[0], 4);
    EXPECT_EQ(s.str(), std::string("ab\0c", 4));
    for (int i = 5; i < 256; ++i)
        ASSERT_EQ(s.bytes[i], 0) << i;
}

TEST(ShortString, KeepsAtMost255Bytes)
{
    // Byte 0 holds the length, leaving places 1 to 255 for text, so 45 of the 300 characters are
    // dropped.
    const ShortString s(std::string(300, 'x'));
    EXPECT_EQ(s.size(), 255u);
    EXPECT_EQ(s.str(), std::string(255, 'x'));
}

TEST(ShortString, Cp1251ConvertsCyrillicAtCompileTime)
{
    // constexpr turns a conversion that cannot run at compile time into a build error.
    constexpr ShortString s = Grustring::Cp1251(u8"Ёж аЯ");
    EXPECT_EQ(s.str(), "\xA8\xE6 \xE0\xDF");
}
