#pragma once
// One thread kept for the length of a run, to share a piece of work with
// the caller: the caller starts it, does what it can of the work itself, and
// then ends the share, waiting only for a part the side thread has begun.
// A thread made for every piece would cost more than the pieces save.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class SideThread {
public:
    SideThread() = default;
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // Runs `work` on the side thread; once started, WaitOrWithdraw() must
    // follow before `work`'s captures go. Runs it at once, here, when the
    // system will not start a thread.
    void Start(std::function<void()> work);
    // Returns when the work started last has ended, or takes it back when
    // the side thread has not begun it yet: it then never runs. The caller
    // does what the side thread did not, so it never waits for the side
    // thread to wake.
    void WaitOrWithdraw();

private:
    void Serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_; // set while work waits or runs
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace engine
