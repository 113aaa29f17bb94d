#pragma once
// Directory search: the entries of one folder with an attribute word in the
// Windows bit layout, and folder identities for cycle checks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <time.h>
#include <vector>

namespace platform {

// Attribute bits (the Windows FILE_ATTRIBUTE_* values).
inline constexpr std::uint32_t kAttrReadOnly = 1;
inline constexpr std::uint32_t kAttrHidden = 2;
inline constexpr std::uint32_t kAttrSystem = 4;
inline constexpr std::uint32_t kAttrFolder = 16;
inline constexpr std::uint32_t kAttrArchive = 32;
inline constexpr std::uint32_t kAttrReparsePoint = 1024;

struct DirEntry {
    std::string name;         // plain name, no folder part
    std::uint32_t attributes; // kAttr* bits, never 0
};

// Replaces `entries` with every entry of `folder` except "." and ".." (which
// the scan skips, as every caller would), in the order the system reports
// them. Returns false (and leaves `entries` empty) when the folder cannot be
// opened: it does not exist, is not a folder or cannot be read. `folder`
// may end with a separator or not.
//
// The attribute word is built from lstat(), following a symbolic link only
// to learn whether it points to a folder:
//   folder 16          the entry (or the link's target) is a folder;
//   archive 32         a regular file (or a link to one), so a file is never 0;
//   system 4           any other kind (fifo, socket, device), and a link
//                      whose target cannot be reached;
//   hidden 2           the name begins with '.';
//   read-only 1        the owner's write bit is clear in the mode bits (not
//                      access(), which calls everything writable for root);
//   reparse point 1024 the entry is a symbolic link (a link to a folder is
//                      16|1024, a dangling link 1024|4).
bool SearchFolder(const std::string& folder, std::vector<DirEntry>& entries);

// The same search for a folder walk, which tells plain folders (exactly 16)
// from everything else: a regular file is 32 (with 2 when hidden) whatever
// its mode bits, so that the search asks the system about folders, links and
// entries of unknown kind only, not about every file. All other entries get
// the attribute word SearchFolder gives them.
// When the folder cannot be opened, `error` (if given) gets the system's
// error number.
bool SearchFolderForWalk(const std::string& folder, std::vector<DirEntry>& entries, int* error = nullptr);

// 0 when the entries of `folder` can be listed, otherwise the system's error
// number (ENOENT, EACCES, ENAMETOOLONG, ENOTDIR, ...).
int FolderListingError(const std::string& folder);

// The identity of a folder on its file system, for detecting link cycles.
struct FolderId {
    dev_t dev;
    ino_t ino;
    friend bool operator==(const FolderId& a, const FolderId& b)
    {
        return a.dev == b.dev && a.ino == b.ino;
    }
    friend bool operator!=(const FolderId& a, const FolderId& b) { return !(a == b); }
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const noexcept
    {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.ino) * 31u + static_cast<std::uint64_t>(id.dev));
    }
};

// The identity of the folder at `path` (links followed), or nullopt when
// `path` does not name a folder that can be reached.
std::optional<FolderId> IdentifyFolder(const std::string& path);

// What a look at a folder tells of whether its entries may have changed: a
// name added, removed or renamed in it sets its modification time, and a
// change of its mode or owner its change time.
struct FolderStamp {
    FolderId id;
    timespec modified;
    timespec changed;
    friend bool operator==(const FolderStamp& a, const FolderStamp& b);
};
std::optional<FolderStamp> StampFolder(const std::string& path);
// True when a change to the folder from now on is sure to give it another
// stamp: the file system takes its times from a clock that moves by ticks,
// so a change within the tick of the last one could leave the times as
// they are.
bool StampSettled(const FolderStamp& stamp);

// The names SearchFolderForWalk's `entries` give the file list (plain files:
// not hidden, regular), in their order; nullopt when a symbolic link is among
// them, whose target may change while the folder stays as it is.
std::optional<std::vector<std::string>> PlainFilesOfWalk(const std::vector<DirEntry>& entries);

} // namespace platform
