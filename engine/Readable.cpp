#include "engine/Readable.h"

namespace engine {

std::string EscapedText(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + line.size() / 8);
    for (const char c : line) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

platform::StringList EscapedTextLines(const platform::StringList& lines)
{
    platform::StringList escaped;
    escaped.reserve(lines.size());
    for (const auto& line : lines)
        escaped.push_back(EscapedText(line));
    return escaped;
}

} // namespace engine
