#pragma once
// The queue of writes a run's worker posts to the GUI thread: folders
// entered, status texts, progress positions and the end of the run. Posting
// never waits; the GUI thread applies the writes in order, through a
// RunView. Each write carries the number of the run that posted it: writes
// of an earlier run, or of a run that has been cut off, are dropped.
//
// The event loop applies the writes at most once per kApplyInterval (the
// first after a quiet spell at once), so a run of small files costs the
// GUI thread a paint per interval rather than one per file, and the worker
// a wake-up per interval; the end of a run (Completed, Failed, Ended) is
// applied at once, with everything before it.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What the window shows of a run; called on the GUI thread only.
class RunView {
public:
    virtual ~RunView() = default;
    // The walk entered a folder: show the folder texts and the file list
    // as they stand now (GuiRunPort::Folders).
    virtual void ShowFolders() = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowProgress(std::int32_t position) = 0;
    // The walk has ended without a stop.
    virtual void RunCompleted() = 0;
    // A file error ended the walk.
    virtual void RunFailed(const std::string& error) = 0;
    // The worker thread is about to end (also after a stop).
    virtual void WorkerEnded() = 0;
};

class PostedWrites final : public QObject {
public:
    enum class Kind { Folders, Status, Progress, Completed, Failed, Ended };

    // Twenty-five applications a second: the status bar and the progress
    // bar still follow a run as it goes.
    static constexpr std::chrono::milliseconds kApplyInterval{40};

    // Lives on the GUI thread; `view` must outlive it.
    explicit PostedWrites(RunView& view, QObject* parent = nullptr);

    // --- Any thread ---
    // Queues a write of the current run (`text`: status or error). After a
    // cut-off only Ended is queued.
    void Post(Kind kind, std::string text = {}, std::int32_t position = 0);
    bool IsCutOff() const { return cutOff_.load(std::memory_order_acquire); }

    // --- GUI thread ---
    // A new run begins: what an earlier run posted is dropped from now on.
    void BeginRun();
    // Nothing the current run posts is applied any more (Ended excepted).
    void CutOff() { cutOff_.store(true, std::memory_order_release); }
    // Applies what has been posted so far (done by the event loop). Status
    // texts that follow each other are shown as the last of them.
    void Apply();
    // While held (the calls nest), the event loop applies nothing; the
    // writes that came meanwhile are applied after the last Release().
    void Hold() { ++holds_; }
    void Release();

protected:
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Posted {
        Posted(Kind k, std::string t, std::int32_t p, std::uint64_t r)
            : kind(k), text(std::move(t)), position(p), run(r)
        {
        }
        Kind kind;
        std::string text;
        std::int32_t position;
        std::uint64_t run;
    };

    void Wake();
    // Applies the writes when the interval since the last application is
    // over (`timerFired`: the timer says so) or the end of a run is queued;
    // otherwise sets the timer for the rest of the interval.
    void ApplyWhenDue(bool timerFired);
    bool EndQueued() const;

    RunView& view_;
    int holds_ = 0;              // GUI thread
    bool applyDeferred_ = false; // GUI thread: a wake-up came while held
    QElapsedTimer lastApplied_;  // GUI thread
    QBasicTimer due_;            // GUI thread: the next application, when it waits for the interval

    mutable std::mutex mutex_;
    std::vector<Posted> posted_;
    bool endQueued_ = false; // posted_ holds the end of a run
    std::uint64_t run_ = 0; // the run whose writes are applied
    std::atomic<bool> cutOff_{false};
};
