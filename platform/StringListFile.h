#pragma once
// Loading and saving a string list as a text file of lines.
#include "StringList.h"

#include <string>
#include <string_view>

namespace platform {

// Replaces the content of `list` with the lines of the file at `path`.
// The file is read as bytes and split at CR LF, at a lone CR and at a lone
// LF; the lines hold no line-break bytes, a final line break adds no empty
// line, an empty file gives no lines, and a zero byte ends what is read.
// Throws FileError("Cannot open file <path>: <reason>") when the file cannot
// be opened or read; the list is left unchanged then.
void LoadFromFile(StringList& list, const std::string& path);

// Writes every line of `list` followed by CR LF (the last one included) to
// `path`, replacing an existing file atomically (see WriteFileAtomically).
// Throws FileError("Cannot create file <path>: <reason>").
void SaveToFile(const StringList& list, const std::string& path);

// Replaces the file at `path` with `bytes` so that a reader sees either the
// old content or the new one, never a part: the bytes go to a temporary
// file in the same folder, which is then renamed over the target (where the
// system offers unnamed files, a file that is not there yet is written
// unnamed and gets its name once complete). On any failure the temporary
// file is removed, the target is untouched and
// FileError("Cannot create file <path>: <reason>") is thrown. A replaced
// file keeps its permission bits; a new one gets 0666 less the umask.
// An existing target whose owner write bit is clear counts as read-only
// and is not replaced (EACCES, "Permission denied"), whoever runs us.
// When `path` is a symbolic link, the file it points to is replaced; an
// existing device or pipe is written in place (renaming would replace the
// node itself).
void WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace platform
