#include "StringListFile.h"

#include "FileBytes.h"
#include "FileError.h"
#include "SaveRoute.h"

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

// The process id, asked once: it is part of every temporary name. A child
// made by fork() keeps its parent's value, which costs at most a retry on a
// name that is taken (temporaries are created with O_EXCL).
const std::string& ProcessTag()
{
    static const std::string tag = std::to_string(::getpid());
    return tag;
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
    return folder + "." + base + ".tmp" + ProcessTag() + "-" +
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

// Gives the new file `fd` the mode (and, where we may, the owner) of the
// file it is about to replace; 0 or the error number.
int TakeOverMode(int fd, const struct stat& existing)
{
    if (::fchmod(fd, existing.st_mode & 07777) != 0)
        return errno;
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        // Best effort: only root may give the file back to its owner.
        [[maybe_unused]] int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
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
        if (int error = TakeOverMode(fd, *existing))
            return error;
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

// The save through a named temporary file: works everywhere, and decides
// every case (links, folders, devices, read-only files) before it writes.
void SaveThroughNamedTemporary(const std::string& path, std::string_view bytes)
{
    // One look at the path itself; only a link needs a second one, at the
    // file it points to, which is the one replaced.
    std::string target = path;
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        exists = ::stat(target.c_str(), &st) == 0;
    }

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

#ifdef O_TMPFILE
// Whether this system creates unnamed files and links them in by their
// descriptor (Linux, on most local file systems, for a process allowed to
// link by descriptor). Cleared on the first sign that it does not.
std::atomic<bool> unnamedFilesWork{true};

bool NoUnnamedFiles(int errorNumber)
{
    return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL;
}

// The folder in which `path` is created.
std::string FolderPart(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `fd`, written in full, takes the place of the regular file at
// `path`, which the link found there: the mode is carried over, the file
// gets a temporary name beside it and is renamed over it. False when `path`
// is something else (a link, a folder, a device) or has gone again: the
// named route then decides.
bool ReplaceWithUnnamed(int fd, const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & S_IWUSR) == 0)
        ThrowCreate(path, EACCES);
    if (int error = TakeOverMode(fd, st))
        ThrowCreate(path, error);
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = TemporaryName(path);
        if (::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0)
            break;
        if (errno != EEXIST || attempt == 100)
            return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ThrowCreate(path, error);
    }
    return true;
}

// The usual case, a file that is not there yet, at the least cost: the
// bytes go to an unnamed file in the target's folder, which gets its name
// only when it is complete. No look at the target beforehand, and nothing
// to clean up after a failure: an unnamed file goes with its descriptor.
// False when this route cannot finish the save; the caller then takes the
// named route, which reports what is wrong (or finds that nothing is).
bool SaveThroughUnnamedFile(const std::string& path, std::string_view bytes)
{
    if (!unnamedFilesWork.load(std::memory_order_relaxed))
        return false;
    // 0666 lets the umask decide the bits of a new file.
    FdGuard fd(::open(FolderPart(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (NoUnnamedFiles(errno))
            unnamedFilesWork.store(false, std::memory_order_relaxed);
        return false;
    }
    if (WriteAll(fd.get(), bytes) != 0)
        return false;
    // Once linked, the file is complete; what close() could still report
    // concerns file systems that store on close, which have no unnamed files.
    if (::linkat(fd.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST)
        return ReplaceWithUnnamed(fd.get(), path);
    if (error == ENOENT) {
        // Either this process lacks the privilege to link by descriptor, or
        // the folder is not there. A link through /proc tells which (and
        // saves the file in the first case).
        const std::string byName = "/proc/self/fd/" + std::to_string(fd.get());
        if (::linkat(AT_FDCWD, byName.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            unnamedFilesWork.store(false, std::memory_order_relaxed);
            return true;
        }
        return false;
    }
    // Some file systems refuse links altogether.
    if (error == EPERM || NoUnnamedFiles(error))
        unnamedFilesWork.store(false, std::memory_order_relaxed);
    return false;
}
#endif

} // namespace

namespace detail {

bool AllowUnnamedSaves(bool allow)
{
#ifdef O_TMPFILE
    return unnamedFilesWork.exchange(allow, std::memory_order_relaxed);
#else
    (void)allow;
    return false;
#endif
}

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
    // files report 0. The bytes come through a small buffer and are
    // appended, so the string is never filled with zeros first.
    bytes.clear();
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // A regular file gives less than asked only at its end: no further
        // read just to hear that.
        if (static_cast<std::size_t>(n) < sizeof chunk && S_ISREG(st.st_mode))
            break;
    }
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
#ifdef O_TMPFILE
    if (SaveThroughUnnamedFile(path, bytes))
        return;
#endif
    SaveThroughNamedTemporary(path, bytes);
}

} // namespace platform
