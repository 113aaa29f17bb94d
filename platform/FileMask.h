#pragma once
// File masks: Windows-style wildcard matching of file names and the file
// list of a folder under a ";"-separated mask.
#include "StringList.h"

#include <string>
#include <string_view>

namespace platform {

// The masks of the three file types the file list offers.
inline constexpr const char* kHtmlMask = "*.htm;*.html;*.shtm;*.shtml";
inline constexpr const char* kTextMask = "*.txt";
inline constexpr const char* kAllFilesMask = "*.*";

// True when `name` matches the one wildcard `pattern` the way Windows
// matches file names: ASCII letters compare without regard to case (other
// bytes exactly), '*' matches any run of bytes (also none), '?' exactly one
// byte, every other byte ('[' included) itself. As on Windows, a pattern
// "x.*" also matches a name without a dot that matches "x", so "*.*" matches
// every name; a pattern "x." also matches the names without a dot that
// match "x", so "*." lists the names without an extension (and, as a plain
// match, those that end in a dot). An empty pattern matches nothing.
bool MatchesMask(std::string_view name, std::string_view pattern);

// The names (no folder part) of the plain files of `folder` that match
// `mask`, a list of patterns separated by ';' with blanks around a pattern
// ignored and empty patterns skipped. The folder is searched once per
// pattern and a file found by two patterns is listed twice. Folders,
// hidden files (names beginning with '.') and system files (anything but a
// regular file) are not listed; a symbolic link to a regular file is.
// The names are sorted without regard to ASCII case (as Windows lists
// them), byte order breaking ties, stably for duplicates. An empty list
// comes back when the folder cannot be read.
StringList ListMatchingFiles(const std::string& folder, const std::string& mask);
// The same list made from a folder's plain files as already listed (the
// names ListMatchingFiles reads, in the order the system gave them).
StringList MatchingFiles(const std::vector<std::string>& plainFiles, const std::string& mask);

} // namespace platform
