/*
 * Hands one piece of work at a time to a single lasting thread, made on the first start. The mutex
 * guards the state: busy_ with work_ set means waiting, busy_ with work_ empty means running, and
 * busy_ false means idle. The caller must end each share before starting the next.
 */
#include "engine/SideThread.h"

#include <system_error>
#include <utility>

namespace engine {

SideThread::~SideThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SideThread::Start(std::function<void()> work)
{
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            work();
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = std::move(work);
        busy_ = true;
    }
    changed_.notify_all();
}

void SideThread::WaitOrWithdraw()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_ && work_) { // not yet taken by the side thread
        work_ = nullptr;
        busy_ = false;
        return;
    }
    changed_.wait(lock, [this] { return !busy_; });
}

void SideThread::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || ending_; });
        // Work still waiting when ending_ is set runs first.
        if (!busy_)
            return;
        std::function<void()> work = std::exchange(work_, nullptr);
        lock.unlock();
        work();
        // Frees the captures before busy_ clears, so none outlive the caller's wait.
        work = nullptr;
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

} // namespace engine
