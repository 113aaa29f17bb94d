/*
 * Runs submitted work on a pool of threads and emits the results in submission order. An item sits
 * in inFlight_ until its emission and in waiting_ until a worker takes it; a worker that finds the
 * front item done emits it and the finished ones behind it. mutex_ guards both queues, the byte
 * count and the flags, and is released while work or emit_ runs.
 */
#include "cli/OrderedWork.h"

#include <new>
#include <utility>

namespace cli {

namespace {

// An outcome for work that failed without giving one (it should not).
Outcome Failed(const char* what)
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::Bad;
    outcome.report = what;
    return outcome;
}

// Turns exceptions into Bad outcomes, since one leaving a thread's function would end the program.
Outcome Run(const OrderedWork::Work& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Failed("Cannot convert: Cannot allocate memory");
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

} // namespace

OrderedWork::OrderedWork(int jobs, std::size_t budget, Emit emit)
    : jobs_(jobs), budget_(budget), mostItems_(2 * static_cast<std::size_t>(jobs) + 2), emit_(std::move(emit))
{
    if (jobs_ > 1) {
        workers_.reserve(static_cast<std::size_t>(jobs_));
        for (int i = 0; i < jobs_; ++i)
            workers_.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
    }
}

OrderedWork::~OrderedWork()
{
    // Comes before the stop requests, so that workers are told to stop only when nothing is in
    // flight.
    Finish();
    for (auto& worker : workers_)
        worker.request_stop();
    workReady_.notify_all();
}

void OrderedWork::Submit(std::size_t bytes, Work work)
{
    if (jobs_ <= 1) {
        Outcome outcome = Run(work);
        emit_(outcome);
        return;
    }
    auto item = std::make_unique<Item>();
    item->work = std::move(work);
    item->bytes = bytes;
    std::unique_lock lock(mutex_);
    roomMade_.wait(lock, [&] {
        return inFlight_.empty() || (inFlight_.size() < mostItems_ && bytesInFlight_ + bytes <= budget_);
    });
    bytesInFlight_ += bytes;
    waiting_.push_back(item.get());
    inFlight_.push_back(std::move(item));
    lock.unlock();
    workReady_.notify_one();
}

void OrderedWork::Finish()
{
    std::unique_lock lock(mutex_);
    roomMade_.wait(lock, [&] { return inFlight_.empty() && !emitting_; });
}

void OrderedWork::WorkerLoop(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!workReady_.wait(lock, stop, [&] { return !waiting_.empty(); }))
            return;
        Item* const item = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        Outcome outcome = Run(item->work);
        item->work = nullptr; // its input goes now, not when it is emitted
        lock.lock();
        item->outcome = std::move(outcome);
        // Set under the lock, so the emitting thread either sees it in its loop or has already
        // cleared emitting_, and no finished item is left behind.
        item->done = true;
        EmitReady(lock);
    }
}

void OrderedWork::EmitReady(std::unique_lock<std::mutex>& lock)
{
    if (emitting_)
        return; // the thread emitting now takes this item too
    emitting_ = true;
    while (!inFlight_.empty() && inFlight_.front()->done) {
        std::unique_ptr<Item> item = std::move(inFlight_.front());
        inFlight_.pop_front();
        const std::size_t bytes = item->bytes;
        lock.unlock();
        emit_(item->outcome);
        item.reset();
        lock.lock();
        // Given back only after emission, so an item being written still counts against the
        // budget.
        bytesInFlight_ -= bytes;
        roomMade_.notify_all();
    }
    emitting_ = false;
    // Finish also waits for emitting_ to clear, which the notifications inside the loop come too
    // early for.
    roomMade_.notify_all();
}

} // namespace cli
