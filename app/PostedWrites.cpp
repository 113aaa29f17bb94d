#include "PostedWrites.h"

#include <QCoreApplication>
#include <QEvent>

PostedWrites::PostedWrites(RunView& view, QObject* parent) : QObject(parent), view_(view) {}

void PostedWrites::Post(Kind kind, std::string text, std::int32_t position)
{
    if (kind != Kind::Ended && IsCutOff())
        return; // a stopped run shows nothing more
    std::lock_guard lock(mutex_);
    const bool wake = posted_.empty();
    posted_.emplace_back(kind, std::move(text), position, run_);
    if (wake)
        Wake();
}

void PostedWrites::Wake()
{
    // Thread-safe; the event carries nothing.
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void PostedWrites::BeginRun()
{
    std::lock_guard lock(mutex_);
    ++run_;
    cutOff_.store(false, std::memory_order_release);
}

void PostedWrites::Release()
{
    if (--holds_ == 0 && applyDeferred_) {
        applyDeferred_ = false;
        Wake();
    }
}

void PostedWrites::customEvent(QEvent*)
{
    if (holds_ > 0) {
        applyDeferred_ = true;
        return;
    }
    Apply();
}

void PostedWrites::Apply()
{
    std::vector<Posted> batch;
    std::uint64_t run = 0;
    {
        std::lock_guard lock(mutex_);
        batch.swap(posted_);
        run = run_;
    }
    std::string status;
    bool haveStatus = false;
    auto live = [&](const Posted& p) { return p.run == run && !IsCutOff(); };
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
