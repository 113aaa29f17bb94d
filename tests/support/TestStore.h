#pragma once
// The file store of the tests: the disk or files held in memory, with the
// means to act inside a run (a hook before each load and save, a gate that
// holds a load until the test opens it) and a record of what the run did.
// No test framework here: the GoogleTest and the Qt Test tests both use it.
#include "engine/FileStore.h"
#include "engine/OutputLines.h"
#include "engine/ThreadSafety.h"
#include "engine/Transforms.h"
#include "platform/FileError.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class TestStore final : public engine::FileStore {
public:
    // Where the files are: on the disk, where the disk store reads, writes
    // and syncs them, or in `inputs` and Outputs(), the disk left alone.
    enum class Backing { Disk, Memory };
    // What the store offers a run: the bytes of a file, as the disk store
    // does, or only its lines (Load), the bytes then being the ones
    // engine::FileStore makes of them. A store of bytes fails a load of
    // lines (std::logic_error): the pass reads bytes.
    enum class Reads { Bytes, Lines };

    explicit TestStore(Backing backing = Backing::Disk, Reads reads = Reads::Bytes)
        : backing_(backing), reads_(reads)
    {
    }

    // Set before the run, read by its threads.
    std::map<std::string, std::string> inputs;  // path -> bytes (Memory)
    std::map<std::string, std::string> failing; // path -> reason: its load throws "Cannot open file <path>: <reason>"
    // Run on the thread that loads (after the gate) or saves, before the
    // store does anything else with the file.
    std::function<void(const std::string& path)> beforeLoad;
    std::function<void(const std::string& path)> beforeSave;

    // The gate: the first load of a file named `name` (any file when empty)
    // waits until the test calls Open or the condition of OpenWhen holds.
    void HoldLoadOf(const std::string& name) EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        held_ = true;
        heldName_ = name;
    }
    // `when` is asked, without the store's lock, on the waiting thread,
    // every millisecond.
    void OpenWhen(std::function<bool()> when) EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        openWhen_ = std::move(when);
    }
    void Open() EXCLUDES(mutex_)
    {
        {
            engine::Lock lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // A load waits at the gate, or has passed it.
    bool Entered() const EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        return entered_;
    }

    // What the run did so far.
    int Loads() const EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        return static_cast<int>(loaded_.size());
    }
    // The paths loaded, in the order the loads began.
    std::vector<std::string> Loaded() const EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        return loaded_;
    }
    // The threads that loaded files.
    std::set<std::thread::id> Readers() const EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        return readers_;
    }
    // "save <path>" after each save, "sync <folder> <folder>..." for each
    // sync, in the order they came.
    std::vector<std::string> Events() const EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        return events_;
    }
    // The bytes saved, by path (Memory).
    std::map<std::string, std::string> Outputs() const EXCLUDES(mutex_)
    {
        engine::Lock lock(mutex_);
        return outputs_;
    }

    platform::StringList Load(const std::string& path) override
    {
        if (reads_ == Reads::Bytes)
            throw std::logic_error("the pass loaded the lines of " + path + ", not its bytes");
        BeginLoad(path);
        return backing_ == Backing::Disk ? engine::DiskFiles().Load(path) : engine::SplitLines(inputs.at(path));
    }
    std::string LoadBytes(const std::string& path, const engine::ReadLimits& limits) override
    {
        if (reads_ == Reads::Lines)
            return engine::FileStore::LoadBytes(path, limits);
        BeginLoad(path);
        return backing_ == Backing::Disk ? engine::DiskFiles().LoadBytes(path, limits) : inputs.at(path);
    }
    void Save(const engine::OutputLines& lines, const std::string& path) override EXCLUDES(mutex_)
    {
        if (beforeSave)
            beforeSave(path);
        if (backing_ == Backing::Disk)
            engine::DiskFiles().Save(lines, path);
        const std::string bytes = backing_ == Backing::Memory ? engine::JoinedOutput(lines) : std::string();
        engine::Lock lock(mutex_);
        if (backing_ == Backing::Memory)
            outputs_[path] = bytes;
        events_.push_back("save " + path);
    }
    void PrepareFolder(const std::string& folder) override
    {
        if (backing_ == Backing::Disk)
            engine::DiskFiles().PrepareFolder(folder);
    }
    void WriteBelow(const std::string& root) override
    {
        if (backing_ == Backing::Disk)
            engine::DiskFiles().WriteBelow(root);
    }
    void SyncFolders(const std::vector<std::string>& folders) override EXCLUDES(mutex_)
    {
        std::string event = "sync";
        for (const std::string& folder : folders)
            event += " " + folder;
        {
            engine::Lock lock(mutex_);
            events_.push_back(event);
        }
        if (backing_ == Backing::Disk)
            engine::DiskFiles().SyncFolders(folders);
    }
    void EndRun() override
    {
        if (backing_ == Backing::Disk)
            engine::DiskFiles().EndRun();
    }

private:
    // Counts the load, holds it at the gate, runs the hook, and throws for
    // a path in `failing`.
    void BeginLoad(const std::string& path) EXCLUDES(mutex_)
    {
        {
            engine::Lock lock(mutex_);
            loaded_.push_back(path);
            readers_.insert(std::this_thread::get_id());
            if (held_ && !entered_ && (heldName_.empty() || std::filesystem::path(path).filename() == heldName_)) {
                entered_ = true;
                while (!open_) {
                    if (openWhen_) {
                        const std::function<bool()> when = openWhen_;
                        lock.unlock();
                        const bool now = when();
                        lock.lock();
                        if (now)
                            break;
                    }
                    opened_.wait_for(lock, std::chrono::milliseconds(1));
                }
            }
        }
        if (beforeLoad)
            beforeLoad(path);
        if (const auto f = failing.find(path); f != failing.end())
            throw platform::FileError("Cannot open file", path, f->second);
    }

    const Backing backing_;
    const Reads reads_;
    mutable engine::Mutex mutex_;
    std::condition_variable_any opened_;
    bool held_ GUARDED_BY(mutex_) = false;
    std::string heldName_ GUARDED_BY(mutex_);
    bool entered_ GUARDED_BY(mutex_) = false;
    bool open_ GUARDED_BY(mutex_) = false;
    std::function<bool()> openWhen_ GUARDED_BY(mutex_);
    std::vector<std::string> loaded_ GUARDED_BY(mutex_);
    std::set<std::thread::id> readers_ GUARDED_BY(mutex_);
    std::vector<std::string> events_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> outputs_ GUARDED_BY(mutex_);
};

} // namespace test_support
