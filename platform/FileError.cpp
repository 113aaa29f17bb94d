#include "FileError.h"

#include <cstring>

namespace platform {

FileError::FileError(const std::string& action, const std::string& path, const std::string& reason)
    : std::runtime_error(action + " " + path + ": " + reason), path_(path), reason_(reason)
{
}

FileError FileError::FromErrno(const std::string& action, const std::string& path, int errorNumber)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be `buffer`.
    const char* reason = strerror_r(errorNumber, buffer, sizeof buffer);
    return FileError(action, path, reason);
}

} // namespace platform
