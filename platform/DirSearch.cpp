#include "DirSearch.h"

#include "platform/FdGuard.h"
#include "PlainFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The attribute bits that the kind and mode of a non-link entry give.
std::uint32_t KindAttributes(const struct stat& st)
{
    std::uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= kAttrFolder;
    else if (S_ISREG(st.st_mode))
        attributes |= kAttrArchive;
    else
        attributes |= kAttrSystem;
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= kAttrReadOnly;
    return attributes;
}

// The attributes of a link: those of what it points to, plus the link bit;
// a dangling link is of no known kind.
std::uint32_t LinkAttributes(int dirFd, const char* name)
{
    struct stat target {};
    if (::fstatat(dirFd, name, &target, 0) == 0)
        return kAttrReparsePoint | KindAttributes(target);
    return kAttrReparsePoint | kAttrSystem;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}


// Opens `folder` to list it; -1 and errno as opendir() sets them. Not
// blocking, as opendir(), should the name stand for a pipe meanwhile.
int OpenFolder(const std::string& folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
}

// Calls visit(dirFd, entry) for every entry of `folder` in the order the
// system lists them ("." and ".." included); false when it cannot be opened.
// The entries are read as readdir() reads them, without the look at the
// open folder that opendir() takes first: a walk lists every folder, and
// each system call counts in a run that finds everything up to date.
template <class Visit>
bool ForEachEntry(const std::string& folder, Visit visit, int* error = nullptr)
{
    const FdGuard dir(OpenFolder(folder));
    if (dir.get() < 0) {
        if (error)
            *error = errno;
        return false;
    }
    // On the heap rather than the stack, where a walk into subfolders would
    // take new pages at every level: memory used before costs nothing more.
    constexpr std::size_t kBufferSize = 32 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kBufferSize]); // aligned for any entry
    for (;;) {
        // An error ends the listing as the end does, as with readdir().
        const ssize_t filled = ::getdents64(dir.get(), buffer.get(), kBufferSize);
        if (filled <= 0)
            return true;
        for (ssize_t at = 0; at < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += entry->d_reclen;
            visit(dir.get(), *entry);
        }
    }
}

// The entries of `folder` as SearchFolder gives them; with `fileModes`
// false a regular file is not looked at (see SearchFolderForWalk).
bool Search(const std::string& folder, std::vector<DirEntry>& entries, bool fileModes, int* error = nullptr)
{
    entries.clear();
    return ForEachEntry(folder, [&](int dirFd, const dirent64& entry) {
        const char* name = entry.d_name;
        if (IsDotOrDotDot(name))
            return;

        // The listing tells the kind of an entry on most file systems; the
        // mode bits (read-only) need a look at the entry itself.
        std::uint32_t attributes = 0;
        if (entry.d_type == DT_LNK) {
            attributes = LinkAttributes(dirFd, name);
        } else if (entry.d_type == DT_REG && !fileModes) {
            attributes = kAttrArchive;
        } else {
            struct stat st {};
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return; // gone since readdir() named it
            attributes = S_ISLNK(st.st_mode) ? LinkAttributes(dirFd, name) : KindAttributes(st);
        }
        if (name[0] == '.')
            attributes |= kAttrHidden;
        entries.push_back(DirEntry{name, attributes});
    }, error);
}

} // namespace

bool SearchFolder(const std::string& folder, std::vector<DirEntry>& entries)
{
    return Search(folder, entries, true);
}

bool SearchFolderForWalk(const std::string& folder, std::vector<DirEntry>& entries, int* error)
{
    return Search(folder, entries, false, error);
}

int FolderListingError(const std::string& folder)
{
    const FdGuard dir(OpenFolder(folder));
    return dir.get() < 0 ? errno : 0;
}

namespace detail {

bool ListPlainFiles(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    return ForEachEntry(folder, [&](int dirFd, const dirent64& entry) {
        const char* name = entry.d_name;
        // Hidden entries (and "." and "..") are never listed.
        if (name[0] == '.')
            return;
        bool plain = entry.d_type == DT_REG;
        if (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
            // What a link points to, or an entry the listing does not type.
            struct stat st {};
            plain = ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (plain)
            names.emplace_back(name);
    });
}

} // namespace detail

std::optional<FolderId> IdentifyFolder(const std::string& path)
{
    const std::optional<FolderStamp> stamp = StampFolder(path);
    return stamp ? std::optional<FolderId>(stamp->id) : std::nullopt;
}

bool operator==(const FolderStamp& a, const FolderStamp& b)
{
    auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return a.id == b.id && same(a.modified, b.modified) && same(a.changed, b.changed);
}

std::optional<FolderStamp> StampFolder(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderStamp{FolderId{st.st_dev, st.st_ino}, st.st_mtim, st.st_ctim};
}

bool StampSettled(const FolderStamp& stamp)
{
    // The file system's clock is the coarse one; a time at least one tick
    // behind it cannot be given again by a change from now on.
    timespec now {}, tick {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || ::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
        return false;
    auto before = [](const timespec& a, const timespec& b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    };
    timespec latest = before(stamp.modified, stamp.changed) ? stamp.changed : stamp.modified;
    latest.tv_sec += tick.tv_sec;
    latest.tv_nsec += tick.tv_nsec;
    if (latest.tv_nsec >= 1000000000) {
        latest.tv_sec += 1;
        latest.tv_nsec -= 1000000000;
    }
    return before(latest, now);
}

std::optional<std::vector<std::string>> PlainFilesOfWalk(const std::vector<DirEntry>& entries)
{
    std::vector<std::string> names;
    for (const DirEntry& entry : entries) {
        if ((entry.attributes & kAttrReparsePoint) != 0)
            return std::nullopt;
        // As ListPlainFiles lists them: hidden names never, and regular
        // files only (a folder is 16, anything else 4).
        if (entry.name[0] != '.' && (entry.attributes & kAttrArchive) != 0)
            names.push_back(entry.name);
    }
    return names;
}

} // namespace platform
