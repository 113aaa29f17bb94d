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
