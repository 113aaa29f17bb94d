#pragma once
// Where the pass reads its inputs and writes its outputs. The disk store is
// the normal one; a dry run or a test may put another in its place.
#include "engine/OutputLines.h"
#include "engine/PassTerms.h"
#include "platform/FileError.h"
#include "platform/StringList.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Inputs larger than this are not read unless the owner sets another limit.
inline constexpr std::uint64_t kDefaultMaxFileSize = std::uint64_t{1} << 30; // 1 GiB

// What a read of an input may take.
struct ReadLimits {
    // A file larger than this when it is opened is not read: RefusedFile.
    std::uint64_t maxSize = kDefaultMaxFileSize;
    // Asked between the blocks of a long read; true ends the read with
    // ReadInterrupted. Empty: never asked.
    std::function<bool()> stopRequested;
};

// A read that a stop ended before the file was read whole.
class ReadInterrupted : public std::exception {
public:
    const char* what() const noexcept override { return "read interrupted"; }
};

class FileStore {
public:
    virtual ~FileStore() = default;
    // The lines of the file at `path` (platform::LoadFromFile rules).
    // Throws platform::FileError when it cannot be read.
    virtual platform::StringList Load(const std::string& path) = 0;
    // Writes `lines`, each followed by CR LF, replacing the file at `path`.
    // Throws platform::FileError when it cannot be written, and
    // platform::RefusedFile when `path` is something other than a regular
    // file (nothing is written then).
    virtual void Save(const OutputLines& lines, const std::string& path) = 0;

    // The file's bytes, from which the pass takes the lines (SplitLines) or,
    // for HTML to text, the joined text at once (JoinedText). This is what
    // the pass reads. By default: the lines of Load, each followed by LF,
    // which give the same lines and the same text; the disk store reads the
    // bytes as they are and saves splitting a file into lines only to join
    // them again. The disk store reads at most the size the file had when
    // it was opened, refuses (platform::RefusedFile, nothing read) a file
    // over `limits.maxSize` and anything but a regular file, e.g. a named
    // pipe that would keep the read waiting, and looks at
    // `limits.stopRequested` between blocks (ReadInterrupted).
    virtual std::string LoadBytes(const std::string& path, const ReadLimits& limits);

    // JoinedText of the file's bytes, with the same checks and errors as
    // LoadBytes: what the plain HTML-to-text conversion takes. By default
    // JoinedText(LoadBytes(...)); the disk store joins each block as it is
    // read, so the bytes are gone over once, and after a zero byte keeps
    // nothing more but still reads the file to its end.
    virtual std::string LoadJoinedText(const std::string& path, const ReadLimits& limits);

    // The same bytes handed to `block` as they are read, in blocks of
    // `blockSize` bytes from the start of the file (the last one shorter,
    // none for an empty file), each with the size the file had when it was
    // opened; the same checks and errors as LoadBytes. So a conversion that
    // takes a file as it comes never holds it whole. By default the blocks
    // of LoadBytes.
    using BlockSink = std::function<void(std::string_view block, std::uint64_t fileSize)>;
    virtual void ReadBlocks(const std::string& path, const ReadLimits& limits, std::size_t blockSize,
                            const BlockSink& block);

    // Called by the walk before it converts the files of `folder`. The disk
    // store removes the temporary files that saves of an interrupted run
    // left there (platform::RemoveStaleTemporaries) when it first saves a
    // file into the folder after this call, so a folder where nothing is
    // written is not read for it; by default nothing.
    virtual void PrepareFolder(const std::string& folder);

    // Called as a run that writes into another tree begins (OutputTree.h),
    // with the tree's root: the output folders the walk then prepares
    // (PrepareFolder) lie below `root` and may not be there yet. Until the
    // run ends (EndRun), the disk store makes each of them, and the folders
    // on the way, at the first save into it (platform::MakeFoldersBelow),
    // and a part of that way that is a link or a file fails that save and
    // every later one into the folder (platform::FileError, "Cannot create
    // folder ..."); by default nothing.
    virtual void WriteBelow(const std::string& root);

    // Called at the end of a run with the folders it wrote into: what was
    // written must be on the disk when this returns. The disk store syncs
    // each file system of those folders once (syncfs) and throws
    // platform::FileError ("Cannot write files in folder <folder>: <reason>")
    // when the system reports a failed write, also one met while the run
    // went on (it syncs in the background as it writes); by default nothing.
    virtual void SyncFolders(const std::vector<std::string>& folders);

    // Called when a run ends, however it ends (after SyncFolders, if that
    // was called): the disk store stops holding the file systems it wrote
    // to; by default nothing.
    virtual void EndRun();
};

// Why an input of mode `mode` (st_mode) and `size` bytes is not read, e.g.
// "it is a named pipe, not a regular file" or "it is 2147483648 bytes, over
// the size limit of 1073741824 bytes"; empty when it is read (a folder is
// an error of its own).
std::string InputRefusalReason(unsigned mode, std::uint64_t size, const ReadLimits& limits);

// The same with its parts; nullopt when the input is read.
std::optional<InputRefusal> RefusalOf(unsigned mode, std::uint64_t size, const ReadLimits& limits);

// The reason's sentence of `refusal` (as InputRefusalReason gives it).
std::string DescribeRefusal(const InputRefusal& refusal);

// The disk store's refusal of an input: a platform::RefusedFile whose
// reason is DescribeRefusal(refusal()).
class RefusedInput : public platform::RefusedFile {
public:
    RefusedInput(const std::string& path, InputRefusal refusal);
    const InputRefusal& refusal() const noexcept { return refusal_; }

private:
    InputRefusal refusal_;
};

// The skip of the input `name` that a store refused with `refused`; with
// the refusal's parts when the store gave them (RefusedInput).
SkippedConversion RefusedInputSkip(const std::string& name, const platform::RefusedFile& refused);

// The store over the real file system (platform::LoadFromFile, SaveToFile).
FileStore& DiskFiles();

} // namespace engine
