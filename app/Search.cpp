#include "Search.h"

#include <QCoreApplication>
#include <QEvent>

// ---------------------------------------------------------------------------
// RunLink
// ---------------------------------------------------------------------------

RunLink::RunLink(QObject* doorbell) : doorbell_(doorbell) {}

bool RunLink::RunOnGui(std::function<void()> step)
{
    // The event carries nothing: what it announces travels under mutex_.
    // It is made before the lock is taken, so the GUI thread, which takes the
    // lock when the event arrives, is known to see it made.
    auto bell = std::make_unique<QEvent>(QEvent::User);
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        if (cutOff_)
            return false;
        handed_ = std::move(step);
        ticket = ++handedCount_;
    }
    QCoreApplication::postEvent(doorbell_, bell.release());

    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return doneCount_ >= ticket || cutOff_; });
    if (doneCount_ >= ticket)
        return true;
    handed_ = nullptr; // not taken: it will never run
    return false;
}

WindowView RunLink::Frozen() const
{
    std::lock_guard lock(mutex_);
    return frozen_;
}

void RunLink::RunHandedStep()
{
    std::function<void()> step;
    {
        std::lock_guard lock(mutex_);
        if (cutOff_ || !handed_)
            return;
        step = std::move(handed_);
        handed_ = nullptr;
    }
    // Counted as finished even when it throws, so the worker never waits on.
    struct Finish {
        RunLink& link;
        ~Finish()
        {
            {
                std::lock_guard lock(link.mutex_);
                ++link.doneCount_;
            }
            link.wake_.notify_all();
        }
    } finish{*this};
    step();
}

void RunLink::CutOff(WindowView view)
{
    {
        std::lock_guard lock(mutex_);
        if (cutOff_)
            return;
        cutOff_ = true;
        cutOffFlag_.store(true, std::memory_order_release);
        frozen_ = std::move(view);
    }
    wake_.notify_all();
}

bool RunLink::HasHandedStep() const
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(handed_);
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

Search::Search(std::function<void()> body, std::function<void()> ended)
    : body_(std::move(body)), announceEnd_(std::move(ended))
{
}

Search::~Search() { Join(); }

void Search::Start() { thread_ = std::thread([this] { Execute(); }); }

void Search::Join()
{
    if (thread_.joinable())
        thread_.join();
}

void Search::Execute()
{
    body_();
    ended_.store(true, std::memory_order_release);
    announceEnd_();
}
