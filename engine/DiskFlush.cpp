#include "engine/DiskFlush.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace engine::detail {

std::string WithoutFinalSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

namespace {

// Folders remembered with their file system; past this the list starts
// again (a save looks its folder up, and saves go folder by folder).
constexpr std::size_t kFoldersKept = 256;

// The least time from the start of one background sync to the next.
constexpr std::chrono::milliseconds kPause{50};

} // namespace

DiskFlush::~DiskFlush()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    Lock lock(mutex_);
    RemoveDiscarded();
    ReleaseAll();
}

int DiskFlush::WillWrite(const std::string& folder)
{
    Lock lock(mutex_);
    return FileSystemOf(folder);
}

void DiskFlush::Wrote(int fileSystem)
{
    bool wake = false;
    {
        Lock lock(mutex_);
        // A file system given back since WillWrite (by the end of another
        // run) is left to the final sync.
        if (fileSystem < 0 || static_cast<std::size_t>(fileSystem) >= fileSystems_.size())
            return;
        fileSystems_[static_cast<std::size_t>(fileSystem)].dirty = true;
        anyDirty_ = true;
        // Woken only when it waits for work: during a sync or its pause it
        // looks for new outputs by itself (a wake-up for every output cost
        // the run a switch to the thread and back).
        wake = idle_;
        if (!thread_.joinable() && !noThread_) {
            try {
                thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
            } catch (const std::system_error&) {
                noThread_ = true; // no thread to be had: the final sync does it all
            }
        }
    }
    if (wake)
        wake_.notify_all();
}

void DiskFlush::Discard(std::string path)
{
    Lock lock(mutex_);
    discarded_.push_back(std::move(path));
}

void DiskFlush::RemoveDiscarded()
{
    std::vector<std::string> paths = std::move(discarded_);
    discarded_.clear();
    mutex_.unlock();
    // One that cannot be removed goes with the next run's sweep of
    // temporary files.
    for (const std::string& path : paths)
        ::unlink(path.c_str());
    mutex_.lock();
}

DiskFlush::Failure DiskFlush::SyncFinally(const std::vector<std::string>& folders)
{
    Lock lock(mutex_);
    PauseThread(lock);
    RemoveDiscarded();
    Failure failure;
    std::vector<bool> synced;
    for (const std::string& folder : folders) {
        const int index = FileSystemOf(WithoutFinalSlash(folder));
        if (index < 0)
            continue; // gone since (nothing of it to keep)
        const auto i = static_cast<std::size_t>(index);
        synced.resize(fileSystems_.size());
        if (synced[i])
            continue;
        synced[i] = true;
        FileSystem& fs = fileSystems_[i];
        int error = std::exchange(fs.keptError, 0);
        if (::syncfs(fs.fd) != 0 && error == 0)
            error = errno;
        if (error != 0 && failure.error == 0)
            failure = {folder, error};
    }
    ReleaseAll();
    ResumeThread();
    return failure;
}

void DiskFlush::EndRun()
{
    Lock lock(mutex_);
    PauseThread(lock);
    RemoveDiscarded();
    ReleaseAll();
    ResumeThread();
}

void DiskFlush::Run(std::stop_token stop)
{
    Lock lock(mutex_);
    for (;;) {
        idle_ = true;
        wake_.wait(lock, stop, [this]() REQUIRES(mutex_) { return anyDirty_ && !paused_; });
        idle_ = false;
        if (stop.stop_requested())
            return;
        anyDirty_ = false;
        std::vector<std::pair<std::size_t, int>> due; // index, descriptor
        for (std::size_t i = 0; i < fileSystems_.size(); ++i) {
            if (std::exchange(fileSystems_[i].dirty, false))
                due.emplace_back(i, fileSystems_[i].fd);
        }
        // The descriptors stay open while the thread is busy: nothing gives
        // them back before it has finished (PauseThread).
        busy_ = true;
        const auto started = std::chrono::steady_clock::now();
        RemoveDiscarded();
        mutex_.unlock();
        std::vector<int> errors;
        for (const auto& [index, fd] : due)
            errors.push_back(::syncfs(fd) == 0 ? 0 : errno);
        mutex_.lock();
        busy_ = false;
        for (std::size_t k = 0; k < due.size(); ++k) {
            FileSystem& fs = fileSystems_[due[k].first];
            if (fs.keptError == 0)
                fs.keptError = errors[k];
        }
        wake_.notify_all(); // a final sync may be waiting for this one
        // A sync costs the system a look at every file being written on the
        // file system: one per output (a sync whenever one is due) took more
        // time than the writes. The outputs of the pause go in the next one.
        wake_.wait_until(lock, stop, started + kPause, [] { return false; });
        if (stop.stop_requested())
            return;
    }
}

void DiskFlush::PauseThread(Lock& lock)
{
    paused_ = true;
    wake_.wait(lock, [this]() REQUIRES(mutex_) { return !busy_; });
}

void DiskFlush::ResumeThread()
{
    paused_ = false;
    wake_.notify_all();
}

void DiskFlush::ReleaseAll()
{
    for (const FileSystem& fs : fileSystems_)
        ::close(fs.fd);
    fileSystems_.clear();
    folders_.clear();
    anyDirty_ = false;
}

int DiskFlush::FileSystemOf(const std::string& folder)
{
    if (const auto known = folders_.find(folder); known != folders_.end())
        return known->second;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    int index = -1;
    for (std::size_t i = 0; i < fileSystems_.size() && index < 0; ++i) {
        if (fileSystems_[i].device == st.st_dev)
            index = static_cast<int>(i);
    }
    if (index < 0) {
        fileSystems_.push_back(FileSystem{st.st_dev, fd});
        index = static_cast<int>(fileSystems_.size() - 1);
    } else {
        ::close(fd);
    }
    if (folders_.size() >= kFoldersKept)
        folders_.clear();
    folders_.emplace(folder, index);
    return index;
}

} // namespace engine::detail
