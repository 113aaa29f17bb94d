#pragma once
// Conversion of a text to a whole number, the way the settings file reads
// its numbers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The signed 32-bit value of `text`, or nullopt when `text` is not a whole
// number. Accepted: leading blanks (spaces only), an optional '+' or '-',
// then decimal digits, or hexadecimal digits in either case after "$", "x",
// "X", "0x" or "0X"; nothing may follow the digits. A decimal value out of
// the 32-bit range gives nullopt. Hexadecimal digits give the 32 bits as
// they are, the way the Windows conversion does: "$FFFFFFFF" is -1,
// "$80000000" the lowest value, and more than 32 significant bits give
// nullopt; a '-' then negates that value.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

} // namespace platform
