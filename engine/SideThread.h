#pragma once
// One thread kept for the length of a run, for a piece of work that can go
// on beside the caller's own: the caller starts it, does its own part and
// waits for it. A thread made for every piece would cost more than the
// pieces save.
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

    // Runs `work` on the side thread; once started, Wait() must follow
    // before `work`'s captures go. Runs it at once, here, when the system
    // will not start a thread.
    void Start(std::function<void()> work);
    // Returns when the work started last has ended.
    void Wait();
    // As Wait(), but work the side thread has not begun yet is taken back
    // and never runs: for work the caller shares out from its own part
    // (the caller does what the side thread did not), so that the caller
    // never waits for the side thread to wake.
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
