/*
 * Turns error numbers and file modes into reason texts, and joins action, path and reason into one
 * exception message while keeping path and reason readable on their own.
 */
#include "FileError.h"

#include <cstring>
#include <sys/stat.h>

namespace platform {

FileError::FileError(const std::string& action, const std::string& path, const std::string& reason)
    : std::runtime_error(action + " " + path + ": " + reason), path_(path), reason_(reason)
{
}

FileError FileError::FromErrno(const std::string& action, const std::string& path, int errorNumber)
{
    return FileError(action, path, SystemReason(errorNumber));
}

std::string SystemReason(int errorNumber)
{
    // The returned std::string copies the text before this local buffer goes away.
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be `buffer`.
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

std::string NotRegularReason(unsigned mode)
{
    if (S_ISREG(mode))
        return {};
    // Matches only a mode taken without following links, as lstat() gives it.
    if (S_ISLNK(mode))
        return "Is a symbolic link";
    if (S_ISDIR(mode))
        return "Is a directory";
    if (S_ISFIFO(mode))
        return "Is a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "Is a device";
    if (S_ISSOCK(mode))
        return "Is a socket";
    return "Is not a regular file";
}

} // namespace platform
