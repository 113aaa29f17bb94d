#include "WholeNumber.h"

namespace platform {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> ParseWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    std::string_view rest = text.substr(i);
    bool hex = false;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        hex = true;
        rest.remove_prefix(1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hex = true;
        rest.remove_prefix(2);
    }
    if (rest.empty())
        return std::nullopt;

    if (hex) {
        // Hexadecimal digits fill the 32 bits as they are: $FFFFFFFF is -1
        // and $80000000 the lowest value; a ninth significant digit is too
        // many. A sign applies to the value that the bits make.
        std::uint32_t bits = 0;
        for (char c : rest) {
            int digit = HexDigit(c);
            if (digit < 0 || bits > 0x0FFFFFFFu)
                return std::nullopt;
            bits = (bits << 4) | static_cast<std::uint32_t>(digit);
        }
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    // Decimal: the value must fit, -2147483648 included.
    std::uint64_t value = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 2147483648u)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    if (value > 2147483647u)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace platform
