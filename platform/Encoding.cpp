#include "Encoding.h"

#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

const char* IconvName(CodePage cp) { return cp == CodePage::Cp1251 ? "CP1251" : "GBK"; }

// One converter per thread and direction (an iconv_t is not shareable),
// opened for the code page that was active at its last use.
class Converter {
public:
    Converter(bool fromUtf8) : fromUtf8_(fromUtf8) {}
    ~Converter() { Close(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The converter for `cp`, reset to its initial state; (iconv_t)-1 when
    // the system lacks the code page.
    iconv_t For(CodePage cp)
    {
        if (cp != codePage_ || handle_ == Invalid()) {
            Close();
            handle_ = fromUtf8_ ? ::iconv_open(IconvName(cp), "UTF-8")
                                : ::iconv_open("UTF-8", IconvName(cp));
            codePage_ = cp;
        }
        if (handle_ != Invalid())
            ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return handle_;
    }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    void Close()
    {
        if (handle_ != Invalid())
            ::iconv_close(handle_);
        handle_ = Invalid();
    }

    bool fromUtf8_;
    CodePage codePage_ = CodePage::Utf8;
    iconv_t handle_ = Invalid();
};

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t Utf8SequenceLength(std::string_view s)
{
    auto b = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto trail = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    unsigned char lead = b(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return trail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!trail(1) || !trail(2))
            return 0;
        if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0))
            return 0; // overlong or surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!trail(1) || !trail(2) || !trail(3))
            return 0;
        if ((lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) >= 0x90))
            return 0; // overlong or above U+10FFFF
        return 4;
    }
    return 0;
}

// Runs `cd` over `in`; at a byte sequence that does not convert, `onBad`
// appends its replacement to the output and returns how many bytes to skip.
template <typename OnBad>
std::string Convert(iconv_t cd, std::string_view in, OnBad onBad)
{
    std::string out;
    out.resize(in.size() * 2 + 16);
    std::size_t used = 0;
    while (!in.empty()) {
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        int error = errno;
        used = out.size() - outLeft;
        in.remove_prefix(in.size() - inLeft);
        if (result != static_cast<std::size_t>(-1))
            break;
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ, or EINVAL for a sequence cut short by the end of the text.
        out.resize(used);
        std::size_t skip = onBad(in, out);
        in.remove_prefix(skip);
        used = out.size();
        out.resize(used + in.size() * 2 + 16);
    }
    out.resize(used);
    return out;
}

} // namespace

std::string FromUtf8(std::string_view utf8)
{
    CodePage cp = ActiveCodePage();
    if (cp == CodePage::Utf8)
        return std::string(utf8);
    thread_local Converter converter(true);
    iconv_t cd = converter.For(cp);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8);
    return Convert(cd, utf8, [](std::string_view rest, std::string& out) -> std::size_t {
        std::size_t length = Utf8SequenceLength(rest);
        if (length == 0) {
            out += rest[0]; // not UTF-8: pass the byte on
            return 1;
        }
        out += '?'; // a character the code page lacks
        return length;
    });
}

std::string ToUtf8(std::string_view bytes)
{
    CodePage cp = ActiveCodePage();
    if (cp == CodePage::Utf8)
        return std::string(bytes);
    thread_local Converter converter(false);
    iconv_t cd = converter.For(cp);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(bytes);
    return Convert(cd, bytes, [](std::string_view, std::string& out) -> std::size_t {
        out += "\xEF\xBF\xBD"; // U+FFFD
        return 1;
    });
}

} // namespace platform
