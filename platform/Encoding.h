#pragma once
// Conversion between UTF-8 and the bytes of the active code page
// (CodePage.h), for the program's fixed texts and for showing texts.
#include <string>
#include <string_view>

namespace platform {

// `utf8` in the active code page: unchanged under Utf8, converted to
// windows-1251 or GBK otherwise. A character the code page lacks becomes
// '?'; an invalid UTF-8 byte is passed on as it is.
std::string FromUtf8(std::string_view utf8);

// The reverse: bytes of the active code page as UTF-8. Unchanged under
// Utf8; a byte (or an incomplete GBK pair) that does not convert becomes
// U+FFFD.
std::string ToUtf8(std::string_view bytes);

} // namespace platform
