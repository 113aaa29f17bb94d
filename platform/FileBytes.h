#pragma once
// Reading a whole file into memory (shared by the list loader and the
// profile functions; not part of the layer's interface).
#include <string>

namespace platform::detail {

// Replaces `bytes` with the content of the file at `path`: one open, one
// fstat, reads until the end. Returns 0, or the error number of the step
// that failed (EISDIR for a folder); `bytes` is unspecified then.
int ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace platform::detail
