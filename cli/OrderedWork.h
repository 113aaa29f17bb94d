#pragma once
// Work items done on several threads and handed on in the order they were
// given: the record streams of verdalo-batch (--warc, --jsonl) read on one
// thread, convert on `jobs` threads and write in input order, so the output
// is the same bytes for every number of jobs.
//
// Contract. Submit is called from one thread only. Each item's work runs
// once, on any worker thread, and must not throw; its outcome is handed to
// `emit` in submission order, by one thread at a time (a worker's, or the
// submitter's with one job), never by two at once. Memory stays bounded:
// Submit waits while the items not yet emitted hold more than `budget`
// bytes (as their submitter counted them) or number 2 x jobs + 2, but it
// always admits an item when none is in flight, so one item bigger than the
// budget is done alone. With one job there is no thread: Submit does the
// item and emits it at once.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cli {

// What an item gives: a line for the output, a report for stderr, or both
// empty (an item that writes nothing).
struct Outcome {
    enum class Kind { Converted, Skipped, Bad };
    Kind kind = Kind::Converted;
    std::string line;
    std::string report;
};

class OrderedWork {
public:
    using Work = std::function<Outcome()>;
    using Emit = std::function<void(Outcome&)>;

    OrderedWork(int jobs, std::size_t budget, Emit emit);
    // Waits for every item (Finish).
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void Submit(std::size_t bytes, Work work);
    // Returns once every item submitted has been emitted.
    void Finish();

private:
    struct Item {
        Work work;
        Outcome outcome;
        std::size_t bytes = 0;
        bool done = false;
    };

    void WorkerLoop(std::stop_token stop);
    // Emits the items done at the front, in order; called with `lock` held.
    void EmitReady(std::unique_lock<std::mutex>& lock);

    const int jobs_;
    const std::size_t budget_;
    const std::size_t mostItems_;
    Emit emit_;

    std::mutex mutex_;
    std::condition_variable_any workReady_; // an item waits for a worker
    std::condition_variable roomMade_;      // an item was emitted
    std::deque<std::unique_ptr<Item>> inFlight_; // submitted, not yet emitted, in order
    std::deque<Item*> waiting_;                  // submitted, not yet begun
    std::size_t bytesInFlight_ = 0;
    bool emitting_ = false;
    std::vector<std::jthread> workers_; // last: stopped and joined first
};

} // namespace cli
