#pragma once
// Reading and writing keys of Windows-style initialisation (profile) files:
//   [Section]
//   Key=Value
//   ; comment
// the way the Windows profile functions handle them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The longest value a read returns; longer values are cut to this many bytes.
inline constexpr std::size_t kMaxProfileValue = 2047;

// The value of `key` in `section` of the file at `path`, or nothing when the
// file, the section or the key is missing. Sections and keys are matched
// without regard to ASCII case; blanks and tabs around the key and the value
// are dropped, then one pair of enclosing double or single quotes is
// removed, and the value is cut to kMaxProfileValue bytes. Only the first
// section of a name counts, and in it the first matching key line. A line
// whose first non-blank byte is '[' opens a section, named by what stands
// up to the first ']' or, without one, up to the end of the line. Lines
// whose first non-blank byte is ';' are comments, other lines without '='
// are not keys, and key lines before the first section belong to none.
// Lines end at CR LF, a lone CR or a lone LF. A key that is present with
// nothing after '=' gives the empty text. Never throws: an unreadable file
// reads as empty.
std::optional<std::string> FindProfileString(const std::string& path, std::string_view section,
                                             std::string_view key);

// FindProfileString, or `defaultValue` without its trailing spaces when
// nothing is found (as the Windows profile functions give a default).
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// True when `text` holds no CR and no LF, so it can stand in one line.
bool FitsOnProfileLine(std::string_view text);

// Sets `key` in `section` of the file at `path` to `value`. The key line the
// read finds is replaced by the key, spelled as it stands in the file, "="
// and the value; a missing key is added after the last entry (a line that is
// neither blank nor a comment) of the first section of that name, or right
// after its header when it has none, so a comment that closes the section
// stays below it; a missing section is added at the end of the file, and a
// missing file is created. Every line written ends with a line break, the
// file's own (CR LF for a file that has none), also as the file's last line;
// every other line stays byte for byte as it was. An empty value is written
// as "Key=", and a value is written as it is, without quotes. The file is
// replaced atomically (WriteFileAtomically); throws FileError on failure:
// "Cannot open file" when an existing file cannot be read, "Cannot create
// file" when it cannot be written (also when it is read-only, see
// WriteFileAtomically). A section, key or value holding a line break would
// end its line and could add keys of its own: WriteProfileString refuses it
// with std::invalid_argument and leaves the file as it is; callers check
// with FitsOnProfileLine first.
void WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

} // namespace platform
