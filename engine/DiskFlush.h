#pragma once
// Getting what the disk store wrote onto the disk: while a run goes on, a
// thread of its own syncs each file system that has new outputs on it, so
// that the sync at the run's end finds little left to write.
//
// A file system is held open from before the first write to it: syncfs
// reports a failed write only to a descriptor opened before the failure,
// and the writeback of an output can fail long before the run ends. A
// failure the thread meets is kept until a final sync of that file system
// reports it.
#include "engine/ThreadSafety.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine::detail {

// `folder` without the slashes it ends with ("/" stays).
std::string WithoutFinalSlash(std::string folder);

class DiskFlush {
public:
    DiskFlush() = default;
    DiskFlush(const DiskFlush&) = delete;
    DiskFlush& operator=(const DiskFlush&) = delete;
    ~DiskFlush();

    // Called before a file is written into `folder` (no final slash); gives
    // the file system's number for Wrote, or -1 when the folder cannot be
    // opened (the write will fail on its own, or the final sync opens it).
    int WillWrite(const std::string& folder);
    // Called after a file was written into the file system `fileSystem`.
    void Wrote(int fileSystem);
    // A file left behind by a save (the output it replaced, under a
    // temporary name), removed by the thread beside the run, and at the
    // latest by the run's end (SyncFinally, EndRun).
    void Discard(std::string path);

    // Syncs the file system of each of `folders` once and returns the first
    // failure: the folder it was met for and the error number (0: none).
    // A folder on a file system never written to is opened for it; one that
    // is gone is passed over (nothing of it to keep).
    struct Failure {
        std::string folder;
        int error = 0;
    };
    // The descriptors are given back then: a file system is not kept busy
    // (a stick that cannot be unmounted) after the run.
    Failure SyncFinally(const std::vector<std::string>& folders);
    // Gives the descriptors back without a sync, after a run that failed.
    void EndRun();

private:
    struct FileSystem {
        dev_t device;
        int fd;
        bool dirty = false;
        int keptError = 0; // met in the background, not reported yet
    };
    void Run(std::stop_token stop);
    void PauseThread(Lock& lock) REQUIRES(mutex_);
    void ResumeThread() REQUIRES(mutex_);
    void ReleaseAll() REQUIRES(mutex_);
    void RemoveDiscarded() REQUIRES(mutex_);
    int FileSystemOf(const std::string& folder) REQUIRES(mutex_);

    Mutex mutex_;
    std::condition_variable_any wake_;
    std::vector<FileSystem> fileSystems_ GUARDED_BY(mutex_);          // held open; few
    std::unordered_map<std::string, int> folders_ GUARDED_BY(mutex_); // folder -> index in fileSystems_
    std::vector<std::string> discarded_ GUARDED_BY(mutex_);           // files to remove
    bool anyDirty_ GUARDED_BY(mutex_) = false;
    bool idle_ GUARDED_BY(mutex_) = false;     // the thread waits for new outputs
    bool busy_ GUARDED_BY(mutex_) = false;     // the thread is syncing
    bool paused_ GUARDED_BY(mutex_) = false;   // a final sync is under way: the thread waits
    bool noThread_ GUARDED_BY(mutex_) = false; // the system would not start one
    std::jthread thread_;                      // asked to stop and joined first when this goes
};

} // namespace engine::detail
