#include "platform/WholeNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace std::string_view_literals;

TEST(ParseWholeNumber, ConvertsDecimalAndHexadecimalText)
{
    const struct {
        std::string_view in;
        std::optional<std::int32_t> want;
    } cases[] = {
        // Decimal, with leading blanks and an optional sign.
        {"75", 75},
        {"0", 0},
        {"007", 7},
        {"   60", 60},
        {"+5", 5},
        {"-5", -5},
        {"  -99", -99},
        // Hexadecimal after "$", "x", "X", "0x" or "0X", digits in either case.
        {"$FF", 255},
        {"$ff", 255},
        {"0x50", 80},
        {"0X50", 80},
        {"x1A", 26},
        {"X1a", 26},
        {"-$10", -16},
        {"+0x10", 16},
        // Nothing may follow the digits, nothing but blanks precede them.
        {"60 ", std::nullopt},
        {"7a", std::nullopt},
        {"\t5", std::nullopt},
        {"5\0"sv, std::nullopt},
        {"- 5", std::nullopt},
        {"--5", std::nullopt},
        {"$FG", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"0b101", std::nullopt},
        {"1e3", std::nullopt},
        {"5.0", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"words", std::nullopt},
        // Decimal values must fit in 32 bits.
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // Hexadecimal digits fill the 32 bits as they are: above $7FFFFFFF
        // the value is negative; a ninth significant digit is too many.
        {"$7FFFFFFF", 2147483647},
        {"$80000000", -2147483647 - 1},
        {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1},
        {"$00000000FF", 255},
        {"$100000000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(platform::ParseWholeNumber(c.in), c.want);
    }
}
