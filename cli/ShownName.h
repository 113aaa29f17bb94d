#pragma once
// File names as the tool prints them, so that a name cannot move the cursor,
// change colours or split a report line in two.
#include <string>
#include <string_view>

namespace cli {

// `name` unchanged when it holds no control character; otherwise quoted the
// way GNU ls quotes names on a terminal (its shell-escape style): the whole
// name in single quotes, each run of control characters as $'...' with C
// escapes (\n, \t, \033, ...), a single quote as '\''. "a\nb" becomes
// 'a'$'\n''b'. Control characters are the bytes 0-31 and 127 and the UTF-8
// forms of U+0080-U+009F; other bytes, UTF-8 or not, are kept as they are
// (names may be in a single-byte code page).
std::string ShownName(std::string_view name);

// What a name is printed as on one stream: shell-escaped (ShownName) or as
// it is.
enum class NameStyle { AsIs, Escaped };

// Escaped when the file descriptor is a terminal, as ls does.
NameStyle NameStyleFor(int fileDescriptor);

inline std::string Shown(std::string_view name, NameStyle style)
{
    return style == NameStyle::Escaped ? ShownName(name) : std::string(name);
}

} // namespace cli
