/*
 * Carries a run's writes from the thread that posts them to the view. Post queues a write under
 * the lock and wakes this object through an event; its own thread then applies the queue in
 * batches, spaced by kApplyInterval except when a run's end is queued. Writes of an earlier or
 * cut-off run are dropped on the way, apart from Ended.
 */
#include "PostedWrites.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

namespace {

bool EndsRun(PostedWrites::Kind kind)
{
    return kind == PostedWrites::Kind::Completed || kind == PostedWrites::Kind::Failed ||
           kind == PostedWrites::Kind::Ended;
}

} // namespace

PostedWrites::PostedWrites(RunView& view, QObject* parent) : QObject(parent), view_(view) {}

void PostedWrites::Post(Kind kind, std::string text, std::int32_t position)
{
    if (kind != Kind::Ended && IsCutOff())
        return; // a stopped run shows nothing more
    std::lock_guard lock(mutex_);
    // A queue that holds writes already has its wake-up on the way; the end
    // of a run sends one of its own, which applies the queue at once.
    const bool wake = posted_.empty() || EndsRun(kind);
    // Stamped with the run under the same lock that BeginRun takes, so Apply can tell old writes
    // from new.
    posted_.emplace_back(kind, std::move(text), position, run_);
    endQueued_ = endQueued_ || EndsRun(kind);
    if (wake)
        Wake();
}

void PostedWrites::Wake()
{
    // Thread-safe; the event carries nothing.
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool PostedWrites::EndQueued() const
{
    std::lock_guard lock(mutex_);
    return endQueued_;
}

void PostedWrites::BeginRun()
{
    std::lock_guard lock(mutex_);
    // The queue is not emptied: after 4 becomes 5, writes stamped 4 are passed over in Apply, yet
    // an Ended among them still reaches the view.
    ++run_;
    cutOff_.store(false, std::memory_order_release);
}

void PostedWrites::Release()
{
    // Wakes that came during the holds are made up for by a single one.
    if (--holds_ == 0 && applyDeferred_) {
        applyDeferred_ = false;
        Wake();
    }
}

void PostedWrites::customEvent(QEvent*) { ApplyWhenDue(false); }

void PostedWrites::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != due_.timerId())
        return QObject::timerEvent(event);
    due_.stop();
    ApplyWhenDue(true);
}

void PostedWrites::ApplyWhenDue(bool timerFired)
{
    if (holds_ > 0) {
        applyDeferred_ = true;
        return;
    }
    if (!timerFired && lastApplied_.isValid() && !EndQueued()) {
        const auto since = std::chrono::milliseconds(lastApplied_.elapsed());
        if (since < kApplyInterval) {
            // A timer already running is left alone, so a steady stream of wakes cannot keep
            // putting the update off.
            if (!due_.isActive())
                due_.start(static_cast<int>((kApplyInterval - since).count()), this);
            return;
        }
    }
    Apply();
}

void PostedWrites::Apply()
{
    due_.stop();
    lastApplied_.start();
    std::vector<Posted> batch;
    std::uint64_t run = 0;
    {
        std::lock_guard lock(mutex_);
        // Taken out whole, so the view is called without the lock and posting threads need not
        // wait for it.
        batch.swap(posted_);
        endQueued_ = false;
        run = run_;
    }
    std::string status;
    bool haveStatus = false;
    // Asks for the cut-off anew at each write, because a view call in this batch may have caused
    // it.
    auto live = [&](const Posted& p) { return p.run == run && !IsCutOff(); };
    // Of several status texts in a row the last is shown, and before any folder or end write that
    // follows it.
    auto showStatus = [&] {
        if (haveStatus && !IsCutOff())
            view_.ShowStatus(status);
        haveStatus = false;
    };
    for (Posted& p : batch) {
        if (p.kind == Kind::Ended) {
            showStatus();
            view_.WorkerEnded();
            continue;
        }
        if (!live(p))
            continue;
        switch (p.kind) {
        case Kind::Status:
            status = std::move(p.text);
            haveStatus = true;
            break;
        case Kind::Progress:
            view_.ShowProgress(p.position);
            break;
        case Kind::Folders:
            showStatus();
            view_.ShowFolders();
            break;
        case Kind::Completed:
            showStatus();
            view_.RunCompleted();
            break;
        case Kind::Failed:
            showStatus();
            view_.RunFailed(p.text);
            break;
        case Kind::Ended:
            break;
        }
    }
    showStatus();
}
