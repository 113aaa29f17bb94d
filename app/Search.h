#pragma once
// The worker thread of one batch run. The run's controller owns it and
// joins it once its end has been announced, or when the window closes.
#include <atomic>
#include <functional>
#include <thread>

class Search {
public:
    // `body` runs on the worker thread; `ended` runs on the worker thread
    // as its very last act (it must only announce the end). The thread
    // starts in Start(), never in the constructor.
    Search(std::function<void()> body, std::function<void()> ended);
    ~Search() = default; // joins a thread that was started (std::jthread)
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    void Start();
    // True once the body has returned.
    bool Ended() const { return ended_.load(std::memory_order_acquire); }
    // Waits for the thread to end. The worker never waits for the GUI
    // thread, so this returns once the file under way is finished.
    void Join();

private:
    void Execute();

    std::function<void()> body_;
    std::function<void()> announceEnd_;
    std::atomic<bool> ended_{false};
    std::jthread thread_;
};
