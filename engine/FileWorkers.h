#pragma once
// Worker threads for the conversion pass of verdalo-batch: the pass decides
// each file in listing order on its own thread (names, skips, the walk), and
// the workers read, convert and write the files, several at a time; the
// pass converts files too whenever it would otherwise wait for them.
//
// What a run looks like from outside stays that of one file at a time:
// - the outputs are the same bytes: each file is converted alone, and two
//   files with the same output are written in listing order (the later one
//   is handed over only once the earlier one is written);
// - skips are reported on the pass's thread, in listing order;
// - a file error stops the run as at that file: no file is begun after it,
//   the files under way are finished, and the error of the first failed file
//   in listing order is thrown to the pass; a stop request begins no further
//   file either.
#include "engine/Conversion.h"
#include "engine/FileStore.h"
#include "engine/PassTerms.h"
#include "engine/ThreadSafety.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

// One listed file as the pass has decided it.
struct FileTask {
    std::string name; // as listed
    std::string sourcePath;
    std::string baseName; // of the listed name: the page's title
    ConversionSettings settings;
    std::uint64_t maxFileSize = kDefaultMaxFileSize; // larger inputs are skipped unread
    std::string outputPath; // empty when the direction writes nothing
    // The output file's identity (its folder's device and inode and its
    // name), so that two paths to one file are known as one.
    std::string outputKey;
    // Set when the output must not be written: this skip is reported, and
    // the file is still read (its read errors count, as in the pass) unless
    // it is skipped as up to date.
    std::optional<SkippedConversion> skip;
};

class FileWorkers {
public:
    struct Hooks {
        // Asked, from any thread, before a file is begun.
        std::function<bool()> stopRequested = [] { return false; };
        // Called on the pass's thread, in listing order.
        std::function<void(const SkippedConversion&)> reportSkipped = [](const SkippedConversion&) {};
    };

    // `threads` files converted at a time (at least 1) through `files`,
    // which must take calls from several threads at once: with one, one
    // worker thread; with more, the pass's thread converts files too,
    // beside `threads` - 1 workers.
    FileWorkers(int threads, FileStore& files, Hooks hooks);
    // The most files handed over and not yet reported, with `threads`.
    static std::size_t FilesInFlight(int threads);
    // Begins no further file and waits for those under way; reports nothing.
    ~FileWorkers();
    FileWorkers(const FileWorkers&) = delete;
    FileWorkers& operator=(const FileWorkers&) = delete;

    // Hands over the next file in listing order. Waits while the files in
    // flight fill the window, or while an earlier file with the same output
    // is not yet written (converting files meanwhile, see above). Once a
    // file has failed, finishes the files under way and throws the error of
    // the first failed file in listing order.
    void Submit(FileTask task);
    // Hands over, in its turn, a file that needs nothing read or written
    // (skipped as up to date): its skip is reported at once when no file is
    // in flight, else after theirs. Throws as Submit does.
    void Skip(SkippedConversion skip);

    // Waits for every file handed over and reports their skips; throws as
    // Submit does. The workers then take new files again.
    void Finish();

private:
    enum class State { Waiting, Running, Done, Failed, Cancelled };
    struct Slot {
        FileTask task;
        State state = State::Waiting;
        std::exception_ptr error;
    };

    // Files handed over and not yet reported, for each worker.
    static constexpr std::size_t kFilesPerWorker = 16;

    void StartWorkers();
    void Work(std::stop_token stop);
    // Begins the first file waiting to be begun, on the calling thread, and
    // runs it to its end (under the lock, which it lets go meanwhile); false
    // when no file waits. A file begun after an error or a stop request is
    // cancelled instead.
    bool RunNext() REQUIRES(mutex_);
    // Wakes the pass if it waits for `ended` (called under the lock).
    void NotifyPass(const Slot& ended) REQUIRES(mutex_);
    static bool Ended(const Slot& slot);
    void WaitUntilEnded(const Slot& slot, Lock& lock) REQUIRES(mutex_);
    // Waits, while the window is full, until files have ended, and reports them.
    void MakeRoom(Lock& lock) REQUIRES(mutex_);
    // Reads, converts and writes one file; an output name that turns out to
    // be taken by something other than a regular file gives the skip to
    // report in its place. `inputSize` is set to the size of the file read.
    std::optional<SkippedConversion> Run(const FileTask& task, std::uint64_t& inputSize);
    // Waits for the oldest file in flight to end, reports it and drops it.
    void RetireOldest(Lock& lock) REQUIRES(mutex_);
    void RetireAllAndThrow(Lock& lock) REQUIRES(mutex_);

    FileStore& files_;
    Hooks hooks_;
    std::size_t window_;

    // The slots' states and errors change under mutex_ too.
    Mutex mutex_;
    std::condition_variable_any workAvailable_;
    std::condition_variable_any slotEnded_;
    std::deque<std::unique_ptr<Slot>> inFlight_ GUARDED_BY(mutex_); // listing order, not yet retired
    std::size_t nextToStart_ GUARDED_BY(mutex_) = 0;                // index in inFlight_
    bool failed_ GUARDED_BY(mutex_) = false;                        // a file failed: begin no other
    std::exception_ptr firstError_ GUARDED_BY(mutex_);              // of the first failed file retired
    std::unordered_map<std::string, int> pendingOutputs_ GUARDED_BY(mutex_); // outputKey -> files in flight
    const Slot* awaited_ GUARDED_BY(mutex_) = nullptr;                       // the file the pass waits for
    bool passConverts_;       // the pass converts files while it waits
    std::size_t threadCount_; // workers, beside the pass
    // Started with the first file to convert; asked to stop and joined
    // when the workers go.
    std::vector<std::jthread> threads_;
};

} // namespace engine
