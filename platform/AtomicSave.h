#pragma once
// Replacing a file so that a reader sees its old content or its new one,
// never a part: what every save of the program goes through.
#include <string>
#include <string_view>

namespace platform {

// How a save puts its complete new file in the place of an existing one.
enum class Replacing {
    // By a rename over it, after which some file systems (ext4) see to it
    // that the new file's bytes reach the disk before its new name does: a
    // crash leaves the old content or the new one, but each save waits for
    // a write to the disk to begin.
    Durably,
    // For a caller that syncs the file system itself once its saves are
    // done (a conversion run): the two names are swapped and the old file
    // removed, which costs no such wait. Until that sync, a crash may leave
    // a replaced file empty, as it may a new one.
    SyncedByCaller,
};

// Replaces the file at `path` with `bytes` so that a reader sees either the
// old content or the new one, never a part: the bytes go to a temporary
// file in the same folder, which is then renamed over the target (where the
// system offers unnamed files, the file is written unnamed and gets a name
// only once complete). On any failure the temporary file is removed, the
// target is untouched and FileError("Cannot create file <path>: <reason>")
// is thrown. A replaced file keeps its permission bits; a new one gets 0666
// less the umask. An existing target whose owner write bit is clear counts
// as read-only and is not replaced (EACCES, "Permission denied"), whoever
// runs us. An existing target that is not a regular file (a symbolic link,
// a folder, a pipe, a device, a socket) is neither followed, opened,
// written nor replaced: RefusedFile, e.g. "Cannot create file <path>: Is a
// symbolic link". Temporary files have names of a fixed short length of
// their own (see IsTemporaryName), whatever the target's name.
// `replacing` says how an existing target is replaced. With SyncedByCaller
// and `replaced` given, the file replaced is not removed but left under a
// temporary name, set in `replaced` (empty when none is left), for the
// caller to remove when it suits it: removing a file costs about as much as
// writing a small one.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         Replacing replacing = Replacing::Durably, std::string* replaced = nullptr);

// The bytes of a file, piece by piece, for a save that does not hold them
// all at once. A save may start again from the beginning (Rewind).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual void Rewind() = 0;
    // Sets `piece` to the next bytes (valid until the next call); false at
    // the end.
    virtual bool Next(std::string_view& piece) = 0;
};

// The same save, of the bytes that `source` gives.
void WriteFileAtomically(const std::string& path, ByteSource& source, Replacing replacing = Replacing::Durably,
                         std::string* replaced = nullptr);

// Writes all of `bytes` to `fd`, again after a signal or a short write; 0 or
// the error number.
int WriteAll(int fd, std::string_view bytes);

// True for a name of the form a save gives its temporary files.
bool IsTemporaryName(std::string_view name);

// Removes from `folder` the temporary files that saves of processes that no
// longer run left behind (a save killed before its rename). Only regular
// files with a temporary name are looked at, and the temporaries of running
// processes are kept. Returns how many were removed; a folder that cannot
// be read gives 0.
int RemoveStaleTemporaries(const std::string& folder);

} // namespace platform
