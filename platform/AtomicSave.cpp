#include "AtomicSave.h"

#include "platform/FdGuard.h"
#include "FileBytes.h"
#include "FileError.h"
#include "SaveRoute.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace platform {
namespace {

[[noreturn]] void ThrowCreate(const std::string& path, int errorNumber)
{
    throw FileError::FromErrno(kCannotCreate, path, errorNumber);
}

// Temporary files are named ".verdalo-PPPPPPPP-NNNNNNNN.tmp": the process id
// and a counter of the process, in hexadecimal. The name has the same short
// length whatever the target's name, so a target whose name is as long as
// the system allows can still be replaced, and a run can tell the leftovers
// of an interrupted one (see RemoveStaleTemporaries).
constexpr std::string_view kTemporaryPrefix = ".verdalo-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryNameLength = kTemporaryPrefix.size() + 8 + 1 + 8 + kTemporarySuffix.size();

void AppendHex8(std::string& out, std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

// The folder part of `path` with its final '/', or empty.
std::string_view FolderWithSlash(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The name of a fresh temporary file beside `target`. A name that is taken
// (a leftover of a process with our id) costs a retry: temporaries are
// created with O_EXCL.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<std::uint32_t> counter{0};
    std::string name(FolderWithSlash(target));
    name.append(kTemporaryPrefix);
    AppendHex8(name, static_cast<std::uint32_t>(::getpid()));
    name.push_back('-');
    AppendHex8(name, counter.fetch_add(1, std::memory_order_relaxed));
    name.append(kTemporarySuffix);
    return name;
}

// With VERDALO_TEST_PAUSE_BEFORE_RENAME set in the environment, the process
// stops itself (SIGSTOP) when a complete temporary file has its name and is
// about to be renamed over its target: tests kill it there.
void PauseBeforeRenameForTests()
{
    static const bool pause = std::getenv("VERDALO_TEST_PAUSE_BEFORE_RENAME") != nullptr;
    if (pause)
        ::raise(SIGSTOP);
}

// Writes every piece of `source` from its start; 0 or the error number.
int WriteAll(int fd, ByteSource& source)
{
    source.Rewind();
    std::string_view piece;
    while (source.Next(piece)) {
        if (const int error = platform::WriteAll(fd, piece))
            return error;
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

// What stands at `path` now, looked at without following a link and
// without opening it for reading or writing (so a pipe never blocks and a
// device is never touched). Sets `exists` and, for a regular file, `st`;
// returns 0 or the error number (ENOENT is no error: nothing is there).
// Anything but a regular file throws RefusedFile; a regular file whose
// owner write bit is clear counts as read-only, whoever runs us, the way a
// read-only file is protected on Windows (EACCES).
int ExamineTarget(const std::string& path, struct stat& st, bool& exists)
{
    exists = false;
    FdGuard fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? 0 : errno;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    exists = true;
    if (!S_ISREG(st.st_mode))
        throw RefusedFile(kCannotCreate, path, NotRegularReason(st.st_mode));
    if ((st.st_mode & S_IWUSR) == 0)
        ThrowCreate(path, EACCES);
    return 0;
}

// Gives the complete file named `temporary` the name `target`, in place of
// what stands there; 0 or the error number (`temporary` is left as it was
// then).
int Commit(const std::string& temporary, const std::string& target, Replacing replacing, std::string* replaced)
{
#ifdef RENAME_EXCHANGE
    if (replacing == Replacing::SyncedByCaller &&
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // `temporary` now names what stood at the target: the file looked
        // at before, unless a folder took its place since, which a rename
        // would have refused. That one goes back where it was.
        struct stat st {};
        if (::lstat(temporary.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
                return EISDIR;
        }
        // A leftover that cannot be removed goes with the next run's sweep
        // of temporary files.
        if (replaced)
            *replaced = temporary;
        else
            ::unlink(temporary.c_str());
        return 0;
    }
    // A file system that cannot swap names (EINVAL), or a target gone
    // since it was looked at: the rename does it, or says why not.
#else
    (void)replacing;
    (void)replaced;
#endif
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Fills the open temporary file `fd` (taking it over) and renames it to
// `target`; 0 or the error number of the step that failed.
int FillAndCommit(int fd, const std::string& temporary, const std::string& target,
                  const struct stat* existing, ByteSource& source, Replacing replacing, std::string* replaced)
{
    FdGuard guard(fd);
    if (existing) {
        if (int error = TakeOverMode(fd, *existing))
            return error;
    }
    if (int error = WriteAll(fd, source))
        return error;
    // close() reports what a delayed write could not store.
    if (::close(guard.release()) != 0)
        return errno;
    PauseBeforeRenameForTests();
    return existing ? Commit(temporary, target, replacing, replaced)
                    : Commit(temporary, target, Replacing::Durably, nullptr);
}

// The save through a named temporary file: works everywhere.
void SaveThroughNamedTemporary(const std::string& path, ByteSource& source, Replacing replacing,
                               std::string* replaced)
{
    struct stat st {};
    bool exists = false;
    if (int error = ExamineTarget(path, st, exists))
        ThrowCreate(path, error);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = TemporaryName(path);
        // 0666 lets the umask decide the bits of a new file.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            ThrowCreate(path, errno);
    }

    int error = 0;
    try {
        error = FillAndCommit(fd, temporary, path, exists ? &st : nullptr, source, replacing, replaced);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (error) {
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

// The file `fd`, written in full, takes the place of what the link found at
// `path`, if that is a regular file that may be replaced: the mode is
// carried over, the file gets a temporary name beside it and is renamed
// over it.
void ReplaceWithUnnamed(int fd, const std::string& path, Replacing replacing, std::string* replaced)
{
    struct stat st {};
    bool exists = false;
    if (int error = ExamineTarget(path, st, exists))
        ThrowCreate(path, error);
    if (exists) {
        if (int error = TakeOverMode(fd, st))
            ThrowCreate(path, error);
    }
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = TemporaryName(path);
        if (::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0)
            break;
        if (errno != EEXIST || attempt == 100)
            ThrowCreate(path, errno);
    }
    PauseBeforeRenameForTests();
    if (const int error = Commit(temporary, path, exists ? replacing : Replacing::Durably, replaced)) {
        ::unlink(temporary.c_str());
        ThrowCreate(path, error);
    }
}

// The usual case at the least cost: the bytes go to an unnamed file in the
// target's folder, which gets its name only when it is complete. A file
// that is not there yet takes the name at once, with no look at the target
// beforehand; nothing to clean up after a failure, as an unnamed file goes
// with its descriptor. False when the system does not offer this route;
// the caller then takes the named route.
bool SaveThroughUnnamedFile(const std::string& path, ByteSource& source, Replacing replacing, std::string* replaced)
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
    if (int error = WriteAll(fd.get(), source)) {
        // A name taken by anything but a regular file is refused, as the
        // named route refuses it before it writes, rather than reported as
        // a failed write.
        struct stat st {};
        bool exists = false;
        ExamineTarget(path, st, exists);
        ThrowCreate(path, error);
    }
    // Once linked, the file is complete; what close() could still report
    // concerns file systems that store on close, which have no unnamed files.
    if (::linkat(fd.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST) {
        ReplaceWithUnnamed(fd.get(), path, replacing, replaced);
        return true;
    }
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

// The pieces of one byte string: the whole string at once.
class WholeBytes final : public ByteSource {
public:
    explicit WholeBytes(std::string_view bytes) : bytes_(bytes) {}
    void Rewind() override { given_ = false; }
    bool Next(std::string_view& piece) override
    {
        if (given_)
            return false;
        given_ = true;
        piece = bytes_;
        return true;
    }

private:
    std::string_view bytes_;
    bool given_ = false;
};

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

} // namespace detail

void WriteFileAtomically(const std::string& path, ByteSource& source, Replacing replacing, std::string* replaced)
{
    if (replaced)
        replaced->clear();
#ifdef O_TMPFILE
    if (SaveThroughUnnamedFile(path, source, replacing, replaced))
        return;
#endif
    SaveThroughNamedTemporary(path, source, replacing, replaced);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, Replacing replacing,
                         std::string* replaced)
{
    WholeBytes source(bytes);
    WriteFileAtomically(path, source, replacing, replaced);
}

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool IsTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryNameLength || name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return false;
    const std::string_view middle = name.substr(kTemporaryPrefix.size(), 17);
    for (std::size_t i = 0; i < middle.size(); ++i) {
        const char c = middle[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (i == 8 ? c != '-' : !hex)
            return false;
    }
    return true;
}

int RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const auto self = static_cast<std::uint32_t>(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryName(name))
            continue;
        const auto pid = static_cast<std::uint32_t>(
            std::strtoul(std::string(name.substr(kTemporaryPrefix.size(), 8)).c_str(), nullptr, 16));
        // The temporary of a process that still runs (ours included: a save
        // on another thread) may be about to be renamed.
        if (pid == self || pid > static_cast<std::uint32_t>(INT_MAX) ||
            ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace platform
