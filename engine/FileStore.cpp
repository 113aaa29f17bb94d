#include "engine/FileStore.h"

#include "engine/DiskFlush.h"
#include "engine/LargePages.h"
#include "engine/Transforms.h"
#include "platform/FdGuard.h"
#include "platform/FileError.h"
#include "platform/AtomicSave.h"
#include "platform/MakeFolders.h"
#include "platform/StringListFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

constexpr const char* kCannotWriteFolder = "Cannot write files in folder";
constexpr std::size_t kChunk = 64 * 1024;
constexpr int kChunksBetweenStopChecks = 16; // 1 MiB

void RefuseUnlessReadable(const std::string& path, const struct stat& st, const ReadLimits& limits)
{
    if (S_ISDIR(st.st_mode))
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, EISDIR);
    if (auto refusal = RefusalOf(static_cast<unsigned>(st.st_mode), static_cast<std::uint64_t>(st.st_size), limits))
        throw RefusedInput(path, std::move(*refusal));
}

// The content of the regular file open as `fd`, up to `size` bytes (its
// size when it was opened: a file that grows meanwhile is not followed),
// handed to `take` a chunk at a time; 0 or the error number.
template <typename Take>
int ReadChunksUpTo(int fd, std::size_t size, const ReadLimits& limits, Take&& take)
{
    char chunk[kChunk];
    std::size_t done = 0;
    for (int chunks = 1; done < size; ++chunks) {
        if (chunks % kChunksBetweenStopChecks == 0 && limits.stopRequested && limits.stopRequested())
            throw ReadInterrupted();
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break; // the file became shorter
        done += static_cast<std::size_t>(n);
        take(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
    return 0;
}

// The same appended to `bytes`.
int ReadUpTo(int fd, std::size_t size, const ReadLimits& limits, std::string& bytes)
{
    // The bytes come through a small buffer and are appended: cheaper than
    // having the string fill its room with zeros before the read overwrites
    // them.
    if (size > 0)
        detail::ReserveToFill(bytes, size);
    return ReadChunksUpTo(fd, size, limits, [&](std::string_view chunk) { bytes.append(chunk); });
}

// Opens an input to read and gives its size, or throws as LoadBytes does.
platform::FdGuard OpenInput(const std::string& path, const ReadLimits& limits, std::size_t& size)
{
    // Not blocking: opening a named pipe would wait for a writer.
    platform::FdGuard file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw platform::FileError::FromErrno(platform::kCannotOpen, path, errno);
    RefuseUnlessReadable(path, st, limits);
    size = static_cast<std::size_t>(st.st_size);
    return file;
}

class DiskStore final : public FileStore {
public:
    std::string LoadBytes(const std::string& path, const ReadLimits& limits) override
    {
        std::size_t size = 0;
        const platform::FdGuard file = OpenInput(path, limits, size);
        std::string bytes;
        if (const int error = ReadUpTo(file.get(), size, limits, bytes))
            throw platform::FileError::FromErrno(platform::kCannotOpen, path, error);
        return bytes;
    }
    std::string LoadJoinedText(const std::string& path, const ReadLimits& limits) override
    {
        std::size_t size = 0;
        const platform::FdGuard file = OpenInput(path, limits, size);
        // Each chunk is joined straight into the text's room. Filling that
        // room with zeros first costs less than a copy of every byte.
        std::string text;
        if (size > 0) {
            detail::ReserveToFill(text, size);
            text.resize(size);
        }
        std::size_t joined = 0;
        bool ended = false; // by a zero byte: the rest is read, not kept
        const int error = ReadChunksUpTo(file.get(), size, limits, [&](std::string_view chunk) {
            if (ended)
                return;
            const JoinedCopy copy = CopyJoined(chunk, text.data() + joined);
            joined += copy.size;
            ended = copy.endedByZero;
        });
        if (error)
            throw platform::FileError::FromErrno(platform::kCannotOpen, path, error);
        text.resize(joined);
        return text;
    }
    void ReadBlocks(const std::string& path, const ReadLimits& limits, std::size_t blockSize,
                    const BlockSink& block) override
    {
        std::size_t size = 0;
        const platform::FdGuard file = OpenInput(path, limits, size);
        std::string buffer;
        for (std::size_t done = 0; done < size;) {
            if (done > 0 && limits.stopRequested && limits.stopRequested())
                throw ReadInterrupted();
            buffer.clear();
            if (const int error = ReadUpTo(file.get(), std::min(blockSize, size - done), {}, buffer))
                throw platform::FileError::FromErrno(platform::kCannotOpen, path, error);
            if (buffer.empty())
                break; // the file became shorter
            done += buffer.size();
            block(buffer, size);
        }
    }
    platform::StringList Load(const std::string& path) override
    {
        platform::StringList lines;
        platform::LoadFromFile(lines, path);
        return lines;
    }
    void Save(const OutputLines& lines, const std::string& path) override
    {
        const std::string folder = FolderOf(path);
        BeforeFirstSave(folder);
        const int fileSystem = flush_.WillWrite(folder);
        // The bytes of platform::SaveToFile, made and written piece by
        // piece: a big output never stands in memory a second time.
        OutputBytes bytes(lines);
        // The run syncs what it wrote at its end (SyncFolders), and the
        // output replaced is removed beside it.
        std::string replaced;
        platform::WriteFileAtomically(path, bytes, platform::Replacing::SyncedByCaller, &replaced);
        if (!replaced.empty())
            flush_.Discard(std::move(replaced));
        flush_.Wrote(fileSystem);
    }
    // The sweep waits for the first save into the folder: a folder that the
    // run leaves as it is (all of it up to date, say) is not read for it.
    void PrepareFolder(const std::string& folder) override
    {
        std::lock_guard<std::mutex> lock(sweepMutex_);
        unswept_.insert(detail::WithoutFinalSlash(folder));
    }
    void WriteBelow(const std::string& root) override
    {
        std::lock_guard<std::mutex> lock(sweepMutex_);
        root_ = root;
    }
    void SyncFolders(const std::vector<std::string>& folders) override
    {
        const detail::DiskFlush::Failure failure = flush_.SyncFinally(folders);
        if (failure.error != 0)
            throw platform::FileError::FromErrno(kCannotWriteFolder, failure.folder, failure.error);
    }
    void EndRun() override
    {
        {
            std::lock_guard<std::mutex> lock(sweepMutex_);
            root_.clear();
        }
        flush_.EndRun();
    }

private:
    // The folder of `path` ("/" for a file at the root; "" for a bare name).
    static std::string FolderOf(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return {};
        return detail::WithoutFinalSlash(path.substr(0, slash == 0 ? 1 : slash));
    }

    // If the walk has prepared `folder` and nothing was saved there since:
    // makes it below the root of a run into another tree, then removes the
    // leftovers there. The folder is made under the lock, so a save into it
    // on another thread waits for it, and stays unswept when it cannot be
    // made, so every save into it fails alike. A save of ours that runs at
    // the same time as the sweep is safe: it keeps the temporaries of this
    // process.
    void BeforeFirstSave(const std::string& folder)
    {
        if (folder.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(sweepMutex_);
            const auto unswept = unswept_.find(folder);
            if (unswept == unswept_.end())
                return;
            if (!root_.empty())
                platform::MakeFoldersBelow(root_, folder);
            unswept_.erase(unswept);
        }
        platform::RemoveStaleTemporaries(folder);
    }

    std::mutex sweepMutex_;
    std::unordered_set<std::string> unswept_; // folders entered, not yet swept
    std::string root_;                        // of a run into another tree
    detail::DiskFlush flush_;
};

} // namespace

std::optional<InputRefusal> RefusalOf(unsigned mode, std::uint64_t size, const ReadLimits& limits)
{
    if (S_ISDIR(mode))
        return std::nullopt;
    if (!S_ISREG(mode))
        return InputRefusal{platform::NotRegularReason(mode)}; // "Is a named pipe"
    if (size > limits.maxSize)
        return InputRefusal{{}, size, limits.maxSize};
    return std::nullopt;
}

std::string DescribeRefusal(const InputRefusal& refusal)
{
    if (!refusal.notRegular.empty()) {
        std::string what = refusal.notRegular;
        what[0] = static_cast<char>(what[0] + 32); // "is a named pipe"
        return "it " + what + ", not a regular file";
    }
    return "it is " + std::to_string(refusal.size) + " bytes, over the size limit of " + std::to_string(refusal.limit) +
           " bytes";
}

std::string InputRefusalReason(unsigned mode, std::uint64_t size, const ReadLimits& limits)
{
    const std::optional<InputRefusal> refusal = RefusalOf(mode, size, limits);
    return refusal ? DescribeRefusal(*refusal) : std::string();
}

RefusedInput::RefusedInput(const std::string& path, InputRefusal refusal)
    : RefusedFile(platform::kCannotOpen, path, DescribeRefusal(refusal)), refusal_(std::move(refusal))
{
}

SkippedConversion RefusedInputSkip(const std::string& name, const platform::RefusedFile& refused)
{
    SkippedConversion skipped{name, {}, {}, SkipCause::InputRefused, refused.reason()};
    if (const auto* input = dynamic_cast<const RefusedInput*>(&refused))
        skipped.refusal = input->refusal();
    return skipped;
}

void FileStore::ReadBlocks(const std::string& path, const ReadLimits& limits, std::size_t blockSize,
                           const BlockSink& block)
{
    const std::string bytes = LoadBytes(path, limits);
    for (std::size_t at = 0; at < bytes.size(); at += blockSize)
        block(std::string_view(bytes).substr(at, blockSize), bytes.size());
}

std::string FileStore::LoadBytes(const std::string& path, const ReadLimits&)
{
    std::string bytes;
    for (const std::string& line : Load(path)) {
        bytes += line;
        bytes += '\n';
    }
    return bytes;
}

std::string FileStore::LoadJoinedText(const std::string& path, const ReadLimits& limits)
{
    return JoinedText(LoadBytes(path, limits));
}

void FileStore::PrepareFolder(const std::string&) {}

void FileStore::WriteBelow(const std::string&) {}

void FileStore::SyncFolders(const std::vector<std::string>&) {}

void FileStore::EndRun() {}

FileStore& DiskFiles()
{
    static DiskStore store;
    return store;
}

} // namespace engine
