#pragma once
// The one error type of the platform layer: a file that cannot be opened,
// read, created or written. The message names the action, the file and the
// system's reason, e.g. "Cannot open file /x/a.htm: Permission denied".
#include <stdexcept>
#include <string>

namespace platform {

class FileError : public std::runtime_error {
public:
    // what() is action + " " + path + ": " + reason, action being e.g.
    // "Cannot open file" or "Cannot create file".
    FileError(const std::string& action, const std::string& path, const std::string& reason);

    // The same, with the reason taken from strerror(errorNumber).
    static FileError FromErrno(const std::string& action, const std::string& path, int errorNumber);

    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// The system's text for an error number (strerror), e.g. "Permission denied".
std::string SystemReason(int errorNumber);

// The two actions the string list and the profile writer report.
inline constexpr const char* kCannotOpen = "Cannot open file";
inline constexpr const char* kCannotCreate = "Cannot create file";

// A file left alone on purpose rather than one the system failed on: an
// output whose name is taken by something other than a regular file (a
// link, a folder, a pipe, a device), or an input over the size limit. A
// batch run skips such a file and goes on.
class RefusedFile : public FileError {
public:
    using FileError::FileError;
};

// The reason a save gives for an existing file of mode `mode` (st_mode)
// that is not a regular file:
// "Is a symbolic link", "Is a directory", "Is a named pipe", "Is a device",
// "Is a socket"; empty for a regular file.
std::string NotRegularReason(unsigned mode);

} // namespace platform
