#pragma once
// The active single-byte code page and its case mapping.
//
// Texts are byte strings. Upper- and lower-casing map one byte at a time
// through the table of the active code page:
//   Utf8   (the default here) maps 'a'..'z' only, so UTF-8 sequences are
//          never touched;
//   Cp1251 maps 'a'..'z' and the Cyrillic letters the way Windows does;
//   Cp936  maps 'a'..'z' only (lead and trail bytes are left alone).
// The active code page can be switched at run time (tests, other
// platforms); the switch is atomic, but callers should not switch while
// other threads are mapping text.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class CodePage { Utf8 = 65001, Cp1251 = 1251, Cp936 = 936 };

CodePage ActiveCodePage();
void SetActiveCodePage(CodePage cp);

unsigned char UpperByte(unsigned char c);
unsigned char LowerByte(unsigned char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Characters of a code page, for counting a line's width: the number of
// bytes of the character that starts at `p` (p < end).
//   Utf8:   a well-formed sequence of 2 to 4 bytes (no overlong form, no
//           surrogate, nothing above U+10FFFF) is one character; every other
//           byte, a stray or broken one included, is a character of its own.
//   Cp936:  a lead byte 0x81..0xFE followed by a trail byte 0x40..0xFE other
//           than 0x7F is one character; every other byte is one.
//   Cp1251: one byte is one character.
inline std::size_t CharacterLength(CodePage cp, const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = *p;
    if (c < 0x80 || cp == CodePage::Cp1251)
        return 1;
    const std::ptrdiff_t left = end - p;
    if (cp == CodePage::Cp936) {
        return c != 0x80 && c != 0xFF && left >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF ? 2 : 1;
    }
    auto tail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && tail(p[1]) ? 2 : 1;
    if (c >= 0xE0 && c <= 0xEF) {
        // E0: no overlong form (A0..BF next); ED: no surrogate (80..9F next).
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return left >= 3 && p[1] >= lo && p[1] <= hi && tail(p[2]) ? 3 : 1;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0: no overlong form (90..BF next); F4: nothing above U+10FFFF (80..8F next).
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && p[1] >= lo && p[1] <= hi && tail(p[2]) && tail(p[3]) ? 4 : 1;
    }
    return 1;
}

// The number of characters of `text` in code page `cp` (see CharacterLength).
std::size_t CharacterCount(CodePage cp, std::string_view text);

// The charset name a generated HTML page declares for the active code page:
// "utf-8", "windows-1251" or "gbk".
std::string_view CharsetName();

// Restores the previous code page when it leaves scope (for tests).
class ScopedCodePage {
public:
    explicit ScopedCodePage(CodePage cp) : previous_(ActiveCodePage()) { SetActiveCodePage(cp); }
    ~ScopedCodePage() { SetActiveCodePage(previous_); }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;

private:
    CodePage previous_;
};

} // namespace platform
