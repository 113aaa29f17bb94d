#include "StringListFile.h"

#include "FileBytes.h"
#include "FileError.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Closes a descriptor when it leaves scope, unless released.
class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

[[noreturn]] void ThrowOpen(const std::string& path, int errorNumber)
{
    throw FileError::FromErrno(kCannotOpen, path, errorNumber);
}

[[noreturn]] void ThrowCreate(const std::string& path, int errorNumber)
{
    throw FileError::FromErrno(kCannotCreate, path, errorNumber);
}

// The name of a fresh temporary file beside `target`.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    auto slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return folder + "." + base + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + "-" +
           std::to_string(ticks % 1000000);
}

// Writes all of `bytes`; 0 or the error number.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Fills the open temporary file `fd` (taking it over) and renames it to
// `target`; 0 or the error number of the step that failed.
int FillAndCommit(int fd, const std::string& temporary, const std::string& target,
                  const struct stat* existing, std::string_view bytes)
{
    FdGuard guard(fd);
    if (existing) {
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            return errno;
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
            // Best effort: only root may give the file back to its owner.
            [[maybe_unused]] int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
        }
    }
    if (int error = WriteAll(fd, bytes))
        return error;
    // close() reports what a delayed write could not store.
    if (::close(guard.release()) != 0)
        return errno;
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return errno;
    return 0;
}

} // namespace

namespace detail {

int ReadWholeFile(const std::string& path, std::string& bytes)
{
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;

    // The size is a hint: the file may change while we read, and special
    // files report 0.
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
    bytes.resize(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return 0;
}

} // namespace detail

void LoadFromFile(StringList& list, const std::string& path)
{
    std::string bytes;
    if (int error = detail::ReadWholeFile(path, bytes))
        ThrowOpen(path, error);
    // A zero byte ends the text.
    std::size_t end = bytes.find('\0');
    if (end == std::string::npos)
        end = bytes.size();

    StringList lines;
    const char* data = bytes.data();
    std::size_t start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(data + start, i - start);
        if (c == '\r' && i + 1 < end && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A final line break adds no empty line.
    if (start < end)
        lines.emplace_back(data + start, end - start);
    list = std::move(lines);
}

void SaveToFile(const StringList& list, const std::string& path)
{
    std::size_t total = 0;
    for (const std::string& line : list)
        total += line.size() + 2;
    std::string bytes;
    bytes.reserve(total);
    for (const std::string& line : list) {
        bytes += line;
        bytes += "\r\n";
    }
    WriteFileAtomically(path, bytes);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    // Replace the file a link points to, not the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }

    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        ThrowCreate(path, EISDIR);
    // A device or pipe is written in place: renaming over it would replace
    // the node itself.
    if (exists && !S_ISREG(st.st_mode)) {
        FdGuard fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (fd.get() < 0)
            ThrowCreate(path, errno);
        if (int error = WriteAll(fd.get(), bytes))
            ThrowCreate(path, error);
        if (::close(fd.release()) != 0)
            ThrowCreate(path, errno);
        return;
    }
    // A read-only file is not replaced, also not by root (who may write
    // anything), the way a read-only file is protected on Windows.
    if (exists && (st.st_mode & S_IWUSR) == 0)
        ThrowCreate(path, EACCES);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = TemporaryName(target);
        // 0666 lets the umask decide the bits of a new file.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            ThrowCreate(path, errno);
    }

    if (int error = FillAndCommit(fd, temporary, target, exists ? &st : nullptr, bytes)) {
        ::unlink(temporary.c_str());
        ThrowCreate(path, error);
    }
}

} // namespace platform
