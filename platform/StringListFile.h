#pragma once
// Loading and saving a string list as a text file of lines.
#include "StringList.h"

#include <string>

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

} // namespace platform
