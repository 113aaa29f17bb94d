#include "ProfileFile.h"

#include "FileBytes.h"
#include "FileError.h"
#include "AtomicSave.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// One line of the file: its text and the line break after it (empty for a
// last line without one).
struct Line {
    std::string_view text;
    std::string_view lineBreak;
};

std::vector<Line> SplitLines(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        std::size_t breakLength = (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        lines.push_back(Line{bytes.substr(start, i - start), bytes.substr(i, breakLength)});
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back(Line{bytes.substr(start), {}});
    return lines;
}

// What a line holds, for the search.
struct Parsed {
    enum Kind { Blank, Comment, Section, Key, Other } kind = Blank;
    std::string_view name;  // section or key name, blanks dropped
    std::string_view value; // key value, blanks dropped
};

Parsed ParseLine(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    if (t.empty())
        return {};
    if (t.front() == ';')
        return {Parsed::Comment, {}, {}};
    if (t.front() == '[') {
        // A header without its ']' still opens a section, named by the rest
        // of the line.
        std::string_view name = t.substr(1);
        return {Parsed::Section, TrimBlanks(name.substr(0, name.find(']'))), {}};
    }
    std::size_t equals = t.find('=');
    if (equals == std::string_view::npos)
        return {Parsed::Other, {}, {}};
    return {Parsed::Key, TrimBlanks(t.substr(0, equals)), TrimBlanks(t.substr(equals + 1))};
}

// Where a key stands in the file. Only the first section of the name counts:
// a later section of the same name is neither read nor written.
struct Location {
    bool sectionFound = false;
    std::optional<std::size_t> keyLine; // the first matching key line
    std::size_t lastEntry = 0;          // the header, or the section's last entry line
};

Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Location where;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Parsed p = ParseLine(lines[i].text);
        if (p.kind == Parsed::Section) {
            if (where.sectionFound)
                return where; // the first section of the name has ended
            if (EqualIgnoringAsciiCase(p.name, section)) {
                where.sectionFound = true;
                where.lastEntry = i;
            }
            continue;
        }
        if (!where.sectionFound)
            continue;
        if (p.kind == Parsed::Key && EqualIgnoringAsciiCase(p.name, key)) {
            where.keyLine = i;
            return where;
        }
        if (p.kind == Parsed::Key || p.kind == Parsed::Other)
            where.lastEntry = i;
    }
    return where;
}

// One pair of enclosing quotes goes: "x" or 'x', not "x' and not a lone ".
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

bool FitsOnProfileLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

std::optional<std::string> FindProfileString(const std::string& path, std::string_view section,
                                             std::string_view key)
{
    std::string bytes;
    if (detail::ReadWholeFile(path, bytes) != 0)
        return std::nullopt;
    std::vector<Line> lines = SplitLines(bytes);
    Location where = Locate(lines, TrimBlanks(section), TrimBlanks(key));
    if (!where.keyLine)
        return std::nullopt;
    std::string_view value = Unquote(ParseLine(lines[*where.keyLine].text).value);
    return std::string(value.substr(0, kMaxProfileValue));
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue)
{
    if (std::optional<std::string> found = FindProfileString(path, section, key))
        return std::move(*found);
    while (!defaultValue.empty() && defaultValue.back() == ' ')
        defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

void WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value)
{
    if (!FitsOnProfileLine(section) || !FitsOnProfileLine(key) || !FitsOnProfileLine(value))
        throw std::invalid_argument("a profile entry cannot hold a line break");
    section = TrimBlanks(section);
    key = TrimBlanks(key);

    std::string bytes;
    if (int error = detail::ReadWholeFile(path, bytes)) {
        if (error != ENOENT)
            throw FileError::FromErrno(kCannotOpen, path, error);
        bytes.clear(); // a new file
    }
    std::vector<Line> lines = SplitLines(bytes);
    std::string_view lineBreak = "\r\n";
    for (const Line& line : lines) {
        if (!line.lineBreak.empty()) {
            lineBreak = line.lineBreak;
            break;
        }
    }
    // A line written, or one that a new line follows, ends with a break.
    auto breakOf = [&](const Line& line) { return line.lineBreak.empty() ? lineBreak : line.lineBreak; };

    Location where = Locate(lines, section, key);
    std::string out;
    out.reserve(bytes.size() + section.size() + key.size() + value.size() + 8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (where.keyLine == i) {
            out.append(ParseLine(line.text).name).append("=").append(value).append(breakOf(line));
            continue;
        }
        out.append(line.text);
        if (where.sectionFound && !where.keyLine && where.lastEntry == i) {
            out.append(breakOf(line));
            out.append(key).append("=").append(value).append(lineBreak);
        } else {
            out.append(line.lineBreak);
        }
    }
    if (!where.sectionFound) {
        if (!lines.empty() && lines.back().lineBreak.empty())
            out.append(lineBreak);
        out.append("[").append(section).append("]").append(lineBreak);
        out.append(key).append("=").append(value).append(lineBreak);
    }
    // A settings file kept elsewhere behind a link stays there: the file
    // the link points to is the one replaced.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    WriteFileAtomically(target, out);
}

} // namespace platform
