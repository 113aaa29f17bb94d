/*
 * Quotes file names for printing so that control characters come out as visible escapes, and picks
 * by stream whether that is done. ShownName first scans for a control character and copies a plain
 * name; otherwise it builds shell quoting, passing each control byte through AppendEscape.
 */
#include "cli/ShownName.h"

#include <unistd.h>

namespace cli {
namespace {

// The length of the control character at the start of `s`: 1 for a C0
// control or DEL, 2 for a UTF-8 C1 control, 0 for anything else.
std::size_t ControlLength(std::string_view s)
{
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c == 0xC2 && s.size() > 1) {
        const auto next = static_cast<unsigned char>(s[1]);
        if (next >= 0x80 && next <= 0x9F)
            return 2;
    }
    return 0;
}

void AppendEscape(std::string& out, unsigned char c)
{
    static constexpr char kLetters[] = "abtnvfr"; // 7 to 13
    out.push_back('\\');
    if (c >= '\a' && c <= '\r') {
        out.push_back(kLetters[c - '\a']);
        return;
    }
    // Three octal digits for one byte: 0xC2 gives \302 and 0x1B gives \033.
    out.push_back(static_cast<char>('0' + (c >> 6)));
    out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
    out.push_back(static_cast<char>('0' + (c & 7)));
}

} // namespace

std::string ShownName(std::string_view name)
{
    bool hasControl = false;
    for (std::size_t i = 0; i < name.size() && !hasControl; ++i)
        hasControl = ControlLength(name.substr(i)) != 0;
    if (!hasControl)
        return std::string(name);

    std::string out = "'";
    bool inEscapes = false; // inside $'...'
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t n = ControlLength(name.substr(i))) {
            if (!inEscapes)
                out += "'$'";
            inEscapes = true;
            for (std::size_t k = 0; k < n; ++k)
                AppendEscape(out, static_cast<unsigned char>(name[i + k]));
            i += n;
            continue;
        }
        if (name[i] == '\'') {
            out += "'\\''"; // also ends a $'...'
        } else {
            // Closes $'...' and reopens plain quotes, so the bytes ESC and [ come out as
            // ''$'\033''['.
            if (inEscapes)
                out += "''";
            out.push_back(name[i]);
        }
        inEscapes = false;
        ++i;
    }
    out.push_back('\'');
    return out;
}

NameStyle NameStyleFor(int fileDescriptor)
{
    // isatty gives 0 for a file, a pipe or a descriptor that is not open, so such streams get
    // names as they are.
    return ::isatty(fileDescriptor) == 1 ? NameStyle::Escaped : NameStyle::AsIs;
}

} // namespace cli
