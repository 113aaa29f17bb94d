#include "engine/FileStore.h"

#include "engine/LargePages.h"
#include "platform/FileError.h"
#include "platform/StringListFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// The whole content of the file at `path`; 0 or the error number.
int ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else {
        // The size is a hint: the file may change while it is read. The
        // bytes come through a small buffer and are appended: cheaper than
        // having the string fill its room with zeros before the read
        // overwrites them.
        if (st.st_size > 0)
            detail::ReserveLarge(bytes, static_cast<std::size_t>(st.st_size));
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0)
                break;
            bytes.append(chunk, static_cast<std::size_t>(n));
            // A regular file gives less than asked only at its end: no
            // further read just to hear that.
            if (static_cast<std::size_t>(n) < sizeof chunk && S_ISREG(st.st_mode))
                break;
        }
    }
    ::close(fd);
    return error;
}

class DiskStore final : public FileStore {
public:
    std::string LoadBytes(const std::string& path) override
    {
        std::string bytes;
        if (const int error = ReadWholeFile(path, bytes))
            throw platform::FileError::FromErrno(platform::kCannotOpen, path, error);
        return bytes;
    }
    platform::StringList Load(const std::string& path) override
    {
        platform::StringList lines;
        platform::LoadFromFile(lines, path);
        return lines;
    }
    void Save(const OutputLines& lines, const std::string& path) override
    {
        // The bytes of platform::SaveToFile, made and written piece by
        // piece: a big output never stands in memory a second time.
        OutputBytes bytes(lines);
        platform::WriteFileAtomically(path, bytes);
    }
    void PrepareFolder(const std::string& folder) override { platform::RemoveStaleTemporaries(folder); }
};

} // namespace

std::string FileStore::LoadBytes(const std::string& path)
{
    std::string bytes;
    for (const std::string& line : Load(path)) {
        bytes += line;
        bytes += '\n';
    }
    return bytes;
}

void FileStore::PrepareFolder(const std::string&) {}

FileStore& DiskFiles()
{
    static DiskStore store;
    return store;
}

} // namespace engine
