/*
 * Answers each question with a single kind of system call and keeps no state; failures come back
 * as empty text or false.
 */
#include "Paths.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string ExecutablePath()
{
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts silently and adds no final zero, so a full buffer may be cut: of 4096
        // bytes, 4095 is accepted, 4096 retried.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2); // cut short: try a larger buffer
    }
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Affects how every thread's relative paths resolve afterwards.
bool SetCurrentFolder(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

} // namespace platform
