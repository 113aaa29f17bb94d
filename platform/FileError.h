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

// The two actions the string list and the profile writer report.
inline constexpr const char* kCannotOpen = "Cannot open file";
inline constexpr const char* kCannotCreate = "Cannot create file";

} // namespace platform
