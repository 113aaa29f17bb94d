#pragma once
// The worker of a batch run and the way it reaches the window.
//
// The worker never touches a control. It hands each step that needs the
// window to the GUI thread through its RunLink and waits until the GUI thread
// has run it. Once the window has cut the run off (a stop, or the window
// closing), no handed step runs any more and a waiting worker is let go at
// once, so the GUI thread may then wait for the worker to end without ever
// waiting for itself.
#include "engine/WindowPort.h"
#include "platform/StringList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;

// What the worker reads of the window, as it stood when the run was cut off.
// A worker that is finishing the file under way after a stop reads from this
// copy, so that file still goes where the run was heading.
struct WindowView {
    platform::StringList fileNames;
    std::string sourceFolderText;
    std::string resultFolderText;
    engine::Direction direction = engine::Direction::HtmlToText;
    bool subfoldersChecked = false;
    std::int32_t progressMaximum = 100;
    std::string caption;
};

// The meeting point of the window (GUI thread) and one run's worker.
class RunLink {
public:
    // `doorbell` lives in the GUI thread; a step handed over is announced by
    // an event posted to it, whose handler must call RunHandedStep().
    explicit RunLink(QObject* doorbell);
    RunLink(const RunLink&) = delete;
    RunLink& operator=(const RunLink&) = delete;

    // Worker: runs `step` on the GUI thread and waits for it. False, without
    // waiting any longer, when the run is or gets cut off before the step has
    // finished; the step then may not have run at all. `step` must own what
    // it uses (it may still be running when this returns false).
    bool RunOnGui(std::function<void()> step);

    // Worker: the copy of the window taken when the run was cut off.
    WindowView Frozen() const;

    // GUI thread: runs the step handed over, unless the run is cut off.
    void RunHandedStep();

    // GUI thread: cuts the run off, keeping `view` for the worker's reads;
    // a second call changes nothing.
    void CutOff(WindowView view);
    // Any thread.
    bool IsCutOff() const { return cutOffFlag_.load(std::memory_order_acquire); }
    // Any thread: a step has been handed over and not taken yet.
    bool HasHandedStep() const;

private:
    QObject* doorbell_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> handed_; // handed over, not taken yet
    std::uint64_t handedCount_ = 0; // steps handed over so far
    std::uint64_t doneCount_ = 0;   // steps finished so far
    bool cutOff_ = false;
    std::atomic<bool> cutOffFlag_{false}; // cutOff_, for reading without the lock
    WindowView frozen_;
};

// The worker thread of one run. The window owns it (CurrentSearch) and waits
// for it in Join() once its end has been announced, or when it closes.
class Search {
public:
    // `body` runs on the worker thread; `ended` runs on the worker thread
    // as its very last act (it must only announce the end, e.g. ring the
    // doorbell). The thread starts in Start(), never in the constructor.
    Search(std::function<void()> body, std::function<void()> ended);
    ~Search(); // joins a thread that was started
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Set by the window when it has set the worker up, just before Start().
    bool Started = false;

    void Start();
    bool Ended() const { return ended_.load(std::memory_order_acquire); }
    // Waits for the thread to end. Call only once the worker no longer
    // waits for the GUI thread: after its end was announced, or after its
    // run was cut off.
    void Join();

private:
    void Execute();

    std::function<void()> body_;
    std::function<void()> announceEnd_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};
