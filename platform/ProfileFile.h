#pragma once
// Reading and writing keys of Windows-style initialisation (profile) files:
//   [Section]
//   Key=Value
//   ; comment
// the way the Windows profile functions handle them.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest value a read returns; longer values are cut to this many bytes.
inline constexpr std::size_t kMaxProfileValue = 2047;

// The value of `key` in `section` of the file at `path`. Sections and keys
// are matched without regard to ASCII case; blanks and tabs around the key
// and the value are dropped, then one pair of enclosing double or single
// quotes is removed, and the value is cut to kMaxProfileValue bytes. The
// first matching key line, in file order, counts. A missing file, section
// or key gives `defaultValue` unchanged (so a caller that passes the current
// text keeps it exactly, blanks included); a key that is present with
// nothing after '=' gives the empty text. Lines whose first non-blank byte
// is ';' are comments, lines without '=' are not keys. Lines end at CR LF,
// a lone CR or a lone LF. Never throws: an unreadable file reads as empty.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// Sets `key` in `section` of the file at `path` to `value`: the first
// matching key line (as the read finds it) is replaced by key + "=" + value,
// with `key` as given here; a missing key is added after the last non-blank
// line of the first matching section, a missing section is added at the end
// of the file, and a missing file is created. Every other line stays byte
// for byte as it was, and new lines use the file's line ending (CR LF for a
// new file). An empty value is written as "Key=". The file is replaced atomically
// (WriteFileAtomically); throws FileError on failure: "Cannot open file"
// when an existing file cannot be read, "Cannot create file" when it cannot
// be written (also when it is read-only, see WriteFileAtomically).
void WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

} // namespace platform
