// The workers that read, convert and write files for the pass: order of
// reports and errors, and what a stop or an error leaves begun.
#include "engine/FileWorkers.h"
#include "platform/FileError.h"

#include "../support/TestStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::FileTask;
using engine::FileWorkers;

using test_support::TestStore;

FileTask Task(const std::string& input, const std::string& output)
{
    FileTask t;
    t.sourcePath = input;
    t.baseName = input;
    t.outputPath = output;
    t.outputKey = output;
    return t;
}

// Of several failing files, the first in listing order is the error thrown,
// whichever fails first; no skip after it is reported, and every file
// before it is written.
TEST(FileWorkers, ThrowsTheFirstErrorInListingOrder)
{
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        TestStore store(TestStore::Backing::Memory);
        for (int i = 0; i < 20; ++i)
            store.inputs["in" + std::to_string(i)] = "page " + std::to_string(i);
        store.inputs["in6"] = std::string(4 << 20, 'x'); // slow to convert
        store.failing["in7"] = "Permission denied";
        store.failing["in9"] = "Permission denied";
        std::vector<std::string> reported;
        FileWorkers::Hooks hooks;
        hooks.reportSkipped = [&](const engine::SkippedConversion& s) { reported.push_back(s.name); };
        FileWorkers workers(threads, store, hooks);
        std::string error;
        try {
            for (int i = 0; i < 20; ++i) {
                FileTask t = Task("in" + std::to_string(i), "out" + std::to_string(i));
                if (i == 3 || i == 8)
                    t.skip = engine::SkippedConversion{t.sourcePath, t.outputPath, t.sourcePath};
                workers.Submit(std::move(t));
            }
            workers.Finish();
        } catch (const platform::FileError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "Cannot open file in7: Permission denied");
        EXPECT_EQ(reported, std::vector<std::string>{"in3"});
        const auto outputs = store.Outputs();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(outputs.count("out" + std::to_string(i)), i == 3 ? 0u : 1u) << i;
        EXPECT_EQ(outputs.at("out0"), "page 0\r\n");
        // No file is begun once the error is known. With one worker that is
        // exact; with more, the files others begin while the failing file is
        // being read depend on the scheduler, so there is no bound to check.
        if (threads == 1) {
            EXPECT_EQ(store.Loads(), 8);
        }
    }
}

// Two files with one output: the later one's conversion is what stays.
TEST(FileWorkers, WritesASharedOutputInListingOrder)
{
    TestStore store(TestStore::Backing::Memory);
    store.inputs["a.htm"] = std::string(2 << 20, 'a');
    store.inputs["a.html"] = "b";
    FileWorkers workers(2, store, {});
    workers.Submit(Task("a.htm", "a.txt"));
    workers.Submit(Task("a.html", "a.txt"));
    workers.Finish();
    EXPECT_EQ(store.Outputs().at("a.txt"), "b\r\n");
}

// After a stop no file is begun; those under way are finished, and the
// workers report what was done without an error.
TEST(FileWorkers, BeginsNoFileAfterAStop)
{
    TestStore store(TestStore::Backing::Memory);
    for (int i = 0; i < 50; ++i)
        store.inputs["in" + std::to_string(i)] = "x";
    FileWorkers::Hooks hooks;
    hooks.stopRequested = [&] { return store.Loads() >= 5; };
    FileWorkers workers(3, store, hooks);
    for (int i = 0; i < 50; ++i)
        workers.Submit(Task("in" + std::to_string(i), "out" + std::to_string(i)));
    EXPECT_NO_THROW(workers.Finish());
    EXPECT_GE(store.Loads(), 5);
    EXPECT_LE(store.Loads(), 4 + 3);
    EXPECT_EQ(store.Outputs().size(), static_cast<std::size_t>(store.Loads()));
}

// With two files at a time the pass's thread is the second one: the first
// file read holds its thread until another thread reads a file, which only
// the pass can do beside the one worker. Skips are still reported on the
// pass's thread.
TEST(FileWorkers, ThePassConvertsBesideOneWorker)
{
    TestStore store(TestStore::Backing::Memory);
    // The first file read waits until another thread reads a file (it can
    // only be another one). A guard against a hang, not a time that is
    // measured.
    bool released = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    store.HoldLoadOf("");
    store.OpenWhen([&] {
        released = store.Loads() > 1;
        return released || std::chrono::steady_clock::now() > giveUp;
    });
    constexpr int kFiles = 100;
    for (int i = 0; i < kFiles; ++i)
        store.inputs["in" + std::to_string(i)] = "page " + std::to_string(i);
    std::set<std::thread::id> reporters;
    FileWorkers::Hooks hooks;
    hooks.reportSkipped = [&](const engine::SkippedConversion&) { reporters.insert(std::this_thread::get_id()); };
    FileWorkers workers(2, store, hooks);
    for (int i = 0; i < kFiles; ++i) {
        FileTask t = Task("in" + std::to_string(i), "out" + std::to_string(i));
        if (i % 10 == 5)
            t.skip = engine::SkippedConversion{t.sourcePath, t.outputPath, t.sourcePath};
        workers.Submit(std::move(t));
    }
    workers.Finish();
    EXPECT_TRUE(released);
    EXPECT_EQ(store.Readers().size(), 2u);
    EXPECT_EQ(store.Readers().count(std::this_thread::get_id()), 1u);
    EXPECT_EQ(reporters, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(store.Outputs().size(), static_cast<std::size_t>(kFiles - kFiles / 10));
}

} // namespace
