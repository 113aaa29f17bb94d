#include "engine/FileWorkers.h"

#include "platform/FileError.h"

#include <algorithm>
#include <cerrno>
#include <malloc.h>
#include <new>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// After a file this big, what its conversion freed is handed back to the
// system. Each worker allocates from an arena of its own, which keeps what
// it freed, so the workers' biggest files would otherwise add up.
constexpr std::uint64_t kBigInput = 512 * 1024;

} // namespace

FileWorkers::FileWorkers(int threads, FileStore& files, Hooks hooks)
    : files_(files), hooks_(std::move(hooks))
{
    const std::size_t count = static_cast<std::size_t>(std::max(threads, 1));
    // Enough files in flight that no worker waits for the pass while it
    // lists the next folder. Only the files the workers have begun are
    // finished after a stop or an error, however many wait here.
    window_ = FilesInFlight(threads);
    // The pass is one of the threads that convert: it converts a file
    // whenever it would otherwise wait for one. A third busy thread on two
    // cores would cost switches between them and a longer run.
    passConverts_ = count > 1;
    threadCount_ = passConverts_ ? count - 1 : count;
}

std::size_t FileWorkers::FilesInFlight(int threads)
{
    return kFilesPerWorker * static_cast<std::size_t>(std::max(threads, 1));
}

void FileWorkers::StartWorkers()
{
    // Started with the first file to convert: a run that finds everything
    // up to date starts none. With fewer threads than asked for when the
    // system will not give more; with none, Submit throws the error.
    threads_.reserve(threadCount_);
    try {
        while (threads_.size() < threadCount_)
            threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
    } catch (const std::system_error&) {
        if (threads_.empty())
            throw;
    }
}

FileWorkers::~FileWorkers()
{
    {
        Lock lock(mutex_);
        failed_ = true; // files not yet begun are not begun
    }
    for (std::jthread& t : threads_)
        t.request_stop();
    threads_.clear(); // joins them
}

void FileWorkers::Work(std::stop_token stop)
{
    Lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, stop, [this]() REQUIRES(mutex_) { return nextToStart_ < inFlight_.size(); });
        if (nextToStart_ >= inFlight_.size())
            return; // stopping, and nothing left to take
        RunNext();
    }
}

bool FileWorkers::RunNext()
{
    for (; nextToStart_ < inFlight_.size(); ++nextToStart_) {
        Slot& slot = *inFlight_[nextToStart_];
        if (slot.state != State::Waiting)
            continue; // nothing to do for it (see Submit)
        if (failed_ || hooks_.stopRequested()) {
            slot.state = State::Cancelled;
            NotifyPass(slot);
            continue;
        }
        ++nextToStart_;
        slot.state = State::Running;
        mutex_.unlock();
        std::exception_ptr error;
        std::optional<SkippedConversion> refused;
        std::uint64_t inputSize = 0;
        try {
            refused = Run(slot.task, inputSize);
        } catch (const std::bad_alloc&) {
            // Out of memory on this file: an error of the file, as in the pass.
            error = std::make_exception_ptr(
                platform::FileError::FromErrno(kCannotConvert, slot.task.sourcePath, ENOMEM));
        } catch (...) {
            error = std::current_exception();
        }
        if (inputSize >= kBigInput)
            ::malloc_trim(0);
        mutex_.lock();
        slot.error = error;
        if (refused)
            slot.task.skip = std::move(refused);
        slot.state = error ? State::Failed : State::Done;
        if (error)
            failed_ = true;
        NotifyPass(slot);
        return true;
    }
    return false;
}

void FileWorkers::NotifyPass(const Slot& ended)
{
    // Waking the pass for every file would cost a switch of threads each
    // time: it is woken only for the file it waits for.
    if (&ended == awaited_)
        slotEnded_.notify_one();
}

bool FileWorkers::Ended(const Slot& slot)
{
    return slot.state != State::Waiting && slot.state != State::Running;
}

void FileWorkers::WaitUntilEnded(const Slot& slot, Lock& lock)
{
    // The pass converts the files waiting to be begun, one at a time, until
    // the one it waits for has ended; with none left to begin it sleeps
    // (only the pass hands over files).
    if (passConverts_)
        while (!Ended(slot) && RunNext()) {
        }
    awaited_ = &slot;
    slotEnded_.wait(lock, [&slot] { return Ended(slot); });
    awaited_ = nullptr;
}

std::optional<SkippedConversion> FileWorkers::Run(const FileTask& task, std::uint64_t& inputSize)
{
    const ReadLimits limits{task.maxFileSize, hooks_.stopRequested};
    StoredInput input(files_, task.sourcePath, limits);
    // As in the one-file pass: an output name taken by a link, a folder, a
    // pipe or a device is left as it is (the save refuses it).
    struct WorkerSink final : ConversionSink {
        FileStore& files;
        const FileTask& task;
        std::optional<SkippedConversion> refused;
        WorkerSink(FileStore& f, const FileTask& t) : files(f), task(t) {}
        bool Save(const OutputLines& lines, std::string_view) override
        {
            try {
                files.Save(lines, task.outputPath);
                return true;
            } catch (const platform::RefusedFile& e) {
                refused = SkippedConversion{task.name, task.outputPath, {}, SkipCause::OutputNotRegular, e.reason()};
                return false;
            }
        }
    } sink(files_, task);
    try {
        if (task.skip || task.outputPath.empty()) {
            // Nothing to write; the file is still read, so that its read
            // errors count as in the pass.
            input.Bytes();
            inputSize = input.size;
            return std::nullopt;
        }
        FixedSettings settings(task.settings);
        ConvertedFile file;
        ReadAndConvert(input, settings, TermsOf(task.settings, task.baseName), file, sink);
        inputSize = input.size;
    } catch (const platform::RefusedFile& e) {
        return RefusedInputSkip(task.name, e);
    } catch (const ReadInterrupted&) {
        return std::nullopt; // stopped: nothing is written from a part of a file
    }
    return sink.refused;
}

void FileWorkers::RetireOldest(Lock& lock)
{
    WaitUntilEnded(*inFlight_.front(), lock);
    std::unique_ptr<Slot> slot = std::move(inFlight_.front());
    inFlight_.pop_front();
    if (nextToStart_ > 0)
        --nextToStart_; // else a slot with nothing to do, not yet passed by a worker
    if (!slot->task.outputKey.empty()) {
        const auto pending = pendingOutputs_.find(slot->task.outputKey);
        if (--pending->second == 0)
            pendingOutputs_.erase(pending);
    }
    if (slot->state == State::Failed && !firstError_)
        firstError_ = slot->error;
    // After the first error nothing more is reported, as if the run had
    // ended at that file.
    if (slot->state == State::Done && slot->task.skip && !firstError_) {
        mutex_.unlock();
        hooks_.reportSkipped(*slot->task.skip);
        mutex_.lock();
    }
}

void FileWorkers::MakeRoom(Lock& lock)
{
    // A pass that converts files keeps the window full: it converts one
    // file, then hands over as many as have ended, so the workers always
    // find files waiting.
    while (passConverts_ && !failed_ && inFlight_.size() >= window_) {
        while (!inFlight_.empty() && Ended(*inFlight_.front()))
            RetireOldest(lock);
        if (inFlight_.size() < window_ || !RunNext())
            break;
    }
    // A full window is emptied down to half before the pass goes on, so
    // that the pass wakes once for many files rather than once for each.
    while (!failed_ && inFlight_.size() >= window_) {
        WaitUntilEnded(*inFlight_[window_ / 2 - 1], lock);
        while (!inFlight_.empty() && Ended(*inFlight_.front()))
            RetireOldest(lock);
        if (!failed_ && inFlight_.size() >= window_)
            RetireOldest(lock); // an older file still runs: wait for it
    }
}

void FileWorkers::RetireAllAndThrow(Lock& lock)
{
    while (!inFlight_.empty())
        RetireOldest(lock);
    failed_ = false;
    if (std::exception_ptr error = std::exchange(firstError_, nullptr))
        std::rethrow_exception(error);
}

void FileWorkers::Submit(FileTask task)
{
    // A file skipped as up to date is not read: there is nothing for a
    // worker to do, only its report to keep in order.
    if (task.skip && task.skip->cause == SkipCause::UpToDate) {
        Skip(std::move(*task.skip));
        return;
    }
    if (threads_.empty())
        StartWorkers();
    Lock lock(mutex_);
    // An earlier file with the same output is written first.
    if (!task.outputKey.empty())
        while (!failed_ && pendingOutputs_.count(task.outputKey) != 0)
            RetireOldest(lock);
    MakeRoom(lock);
    if (failed_ || firstError_)
        RetireAllAndThrow(lock);
    if (!task.outputKey.empty())
        ++pendingOutputs_[task.outputKey];
    auto slot = std::make_unique<Slot>();
    slot->task = std::move(task);
    inFlight_.push_back(std::move(slot));
    lock.unlock();
    workAvailable_.notify_one();
}

void FileWorkers::Skip(SkippedConversion skip)
{
    Lock lock(mutex_);
    MakeRoom(lock);
    if (failed_ || firstError_)
        RetireAllAndThrow(lock);
    if (inFlight_.empty()) {
        lock.unlock();
        hooks_.reportSkipped(skip);
        return;
    }
    // Nothing writes its output, so no later file waits for it.
    auto slot = std::make_unique<Slot>();
    slot->task.skip = std::move(skip);
    slot->state = State::Done;
    inFlight_.push_back(std::move(slot));
}

void FileWorkers::Finish()
{
    Lock lock(mutex_);
    RetireAllAndThrow(lock);
}

} // namespace engine
