/*
 * Runs the body on a worker thread, then sets the ended flag before announcing, so whoever hears
 * the announcement finds Ended() true.
 */
#include "Search.h"

#include <utility>

Search::Search(std::function<void()> body, std::function<void()> ended)
    : body_(std::move(body)), announceEnd_(std::move(ended))
{
}

void Search::Start() { thread_ = std::jthread([this] { Execute(); }); }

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
