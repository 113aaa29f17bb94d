#include "platform/MakeFolders.h"

#include "platform/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

namespace platform {

namespace {

[[noreturn]] void ThrowFolder(const std::string& path, int errorNumber)
{
    throw FileError::FromErrno(kCannotCreateFolder, path, errorNumber);
}

// The part `name` of the folder open as `parent`, opened as a folder
// without following a link; -1 with errno ENOENT when it is not there.
// Anything there but a folder is refused with what it is.
int OpenPart(int parent, const std::string& name, const std::string& path)
{
    const int fd = ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno == ENOENT)
        return fd;
    const int error = errno;
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
        if (S_ISREG(st.st_mode))
            ThrowFolder(path, ENOTDIR);
        throw FileError(kCannotCreateFolder, path, NotRegularReason(st.st_mode)); // "Is a symbolic link"
    }
    ThrowFolder(path, error);
}

} // namespace

void MakeFoldersBelow(const std::string& root, const std::string& folder, bool make)
{
    std::string_view below(folder);
    const bool rootEndsWithSlash = !root.empty() && root.back() == '/';
    if (below.substr(0, root.size()) != root)
        ThrowFolder(folder, EINVAL);
    below.remove_prefix(root.size());
    if (!below.empty() && below.front() != '/' && !rootEndsWithSlash)
        ThrowFolder(folder, EINVAL); // "/out" is not the root of "/outer"
    if (!below.empty() && below.front() == '/')
        below.remove_prefix(1);
    if (!below.empty() && below.back() == '/')
        below.remove_suffix(1);

    if (make) {
        std::error_code error;
        std::filesystem::create_directories(root, error);
        if (error && !std::filesystem::is_directory(root))
            throw FileError(kCannotCreateFolder, root, error.message());
    }
    // The folder reached last, open; closed as the next one takes its place.
    struct OpenFolder {
        int fd;
        ~OpenFolder()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } current{::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (current.fd < 0) {
        if (errno == ENOENT && !make)
            return;
        ThrowFolder(root, errno);
    }
    std::string path = rootEndsWithSlash ? root.substr(0, root.size() - 1) : root;
    while (!below.empty()) {
        const std::size_t slash = below.find('/');
        const std::string name(below.substr(0, slash));
        below.remove_prefix(slash == std::string_view::npos ? below.size() : slash + 1);
        path.append("/").append(name);
        if (name.empty() || name == "." || name == "..")
            ThrowFolder(path, EINVAL);
        int next = OpenPart(current.fd, name, path);
        if (next < 0) {
            if (!make)
                return;
            // 0777 lets the umask decide; one made meanwhile by another
            // save is as good.
            if (::mkdirat(current.fd, name.c_str(), 0777) != 0 && errno != EEXIST)
                ThrowFolder(path, errno);
            next = OpenPart(current.fd, name, path);
            if (next < 0)
                ThrowFolder(path, errno);
        }
        ::close(current.fd);
        current.fd = next;
    }
}

} // namespace platform
