#pragma once
// The plain files of a folder, for the file list (shared by the directory
// search and the file masks; not part of the layer's interface).
#include <string>
#include <vector>

namespace platform::detail {

// Replaces `names` with the names of the entries of `folder` that
// SearchFolder() would report as files neither hidden nor of another kind:
// regular files and links to regular files, whose names do not begin with
// '.'. Asks the system about an entry only when its kind in the folder
// listing is a link or unknown. Returns false (and leaves `names` empty)
// when the folder cannot be opened.
bool ListPlainFiles(const std::string& folder, std::vector<std::string>& names);

} // namespace platform::detail
