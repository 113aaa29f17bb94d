#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends, and small file helpers for building fixtures.
// No test framework here: the GoogleTest and the Qt Test tests both use
// it, and a helper that cannot do its work throws std::runtime_error,
// which fails the test under either.
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

// Removes what the open folder `fd` holds and closes it. By descriptor and
// by the names' bytes, so that names that are not valid UTF-8, folders
// deeper than a path may reach and folders a test made read-only or
// unreadable go too; links are removed, never followed.
inline void EmptyFolder(int fd)
{
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            ::fchmodat(::dirfd(dir), entry->d_name, 0700, 0);
            const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                EmptyFolder(sub);
            ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

class TempFolder {
public:
    // A new folder in `parent`, by default the system's temporary folder
    // ($TMPDIR, else /tmp).
    explicit TempFolder(std::string parent = std::filesystem::temp_directory_path().string())
    {
        while (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        std::string pattern = parent + "/verdalo-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Cannot make a temporary folder in " + parent + ": " + std::strerror(errno));
        path_ = pattern;
    }
    ~TempFolder()
    {
        ::chmod(path_.c_str(), 0700);
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            EmptyFolder(fd);
        ::rmdir(path_.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a separator at the end.
    const std::string& path() const { return path_; }
    // The path of `relative` inside the folder.
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    // Writes `bytes` to `relative`, making the folders on the way.
    void Write(std::string_view relative, std::string_view bytes) const;
    // Makes the folder `relative` and those on the way.
    void MakeFolder(std::string_view relative) const { std::filesystem::create_directories(*this / relative); }

private:
    std::string path_;
};

// Writes `bytes` to `path`, making the folders above it.
inline void WriteBytes(const std::string& path, std::string_view bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good())
        throw std::runtime_error("Cannot write file " + path);
}

inline void TempFolder::Write(std::string_view relative, std::string_view bytes) const
{
    WriteBytes(*this / relative, bytes);
}

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether there is an entry at `path`; a link counts as itself, even one
// that leads nowhere.
inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The permission bits of `path` (links followed); 0 when it is not there.
inline unsigned ModeBits(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace test_support
