#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "LiteralSteps.h"
#include "RandomText.h"

using namespace std::string_view_literals;

TEST(SpamTable, ListsTheControlCharactersInItsFixedOrder)
{
    const unsigned char want[32] = {10, 11, 12, 13, 14, 15, 26, 27, 28, 29, 30, 31, 0, 1, 2, 3,
                                    4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(static_cast<unsigned char>(Grustring::Spam[i]), want[i]) << i;
}

// Bytes 0..31 are removed; every other byte value stays.
TEST(DeleteSpam, RemovesExactlyTheBytesBelow32)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string s = "a" + std::string(1, static_cast<char>(b)) + "b";
        const std::string want = b < 32 ? "ab" : s;
        EXPECT_EQ(Grustring::DeleteSpam(s), want);
        EXPECT_EQ(Grustring::DeleteSpamA(s), want);
    }
}

TEST(DeleteSpam, RemovesControlCharactersAndKeepsTheRest)
{
    const struct {
        std::string_view in;
        std::string_view want;
    } cases[] = {
        // Lines joined by CR LF run together with nothing between them.
        {"first line\r\nsecond line", "first linesecond line"},
        // A tab is removed, not replaced by a blank.
        {"one\ttwo", "onetwo"},
        // Runs of control characters go completely; a zero byte is no end.
        {"a\0\0\x01\x1f\r\n\0b"sv, "ab"},
        {"\0tail"sv, "tail"},
        {"\r\n\t\0\x1b"sv, ""},
        // Blanks, DEL and high bytes (two-byte characters too) stay.
        {" \x7f\x80\xff \xd6\xd0", " \x7f\x80\xff \xd6\xd0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(Grustring::DeleteSpam(std::string(c.in)), std::string(c.want));
        EXPECT_EQ(Grustring::DeleteSpamA(std::string(c.in)), std::string(c.want));
    }
}

// Both entry points give the text of the two step-by-step removals.
TEST(DeleteSpam, BothEntryPointsMatchTheStepByStepRemovalOnRandomTexts)
{
    testtext::ForRandomTexts(4242u, 20000, 40, [](const std::string& s) {
        SCOPED_TRACE(testing::PrintToString(s));
        const std::string want = literal::DeleteSpam(s);
        ASSERT_EQ(literal::DeleteSpamA(s), want);
        ASSERT_EQ(Grustring::DeleteSpam(s), want);
        ASSERT_EQ(Grustring::DeleteSpamA(s), want);
    });
}
