// The workers that read, convert and write files for the pass: order of
// reports and errors, and what a stop or an error leaves begun.
#include "engine/FileWorkers.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using engine::FileTask;
using engine::FileWorkers;

// A store in memory: inputs by path, outputs by path; a read of a path in
// `failing` throws.
class MemoryStore : public engine::FileStore {
public:
    std::map<std::string, std::string> inputs;
    std::map<std::string, std::string> failing; // path -> reason of the read error
    std::atomic<int> loads{0};

    std::string LoadBytes(const std::string& path, const engine::ReadLimits&) override
    {
        ++loads;
        if (const auto f = failing.find(path); f != failing.end())
            throw platform::FileError("Cannot open file", path, f->second);
        return inputs.at(path);
    }
    platform::StringList Load(const std::string&) override { return {}; }
    void Save(const engine::OutputLines& lines, const std::string& path) override
    {
        const std::string bytes = engine::JoinedOutput(lines);
        std::lock_guard<std::mutex> lock(mutex_);
        outputs_[path] = bytes;
        saves_.push_back(path);
    }
    std::map<std::string, std::string> Outputs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return outputs_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> outputs_;
    std::vector<std::string> saves_;
};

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
        MemoryStore store;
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
        // No file is begun once the error is known beyond the window in flight.
        EXPECT_LE(store.loads.load(), 8 + 2 * threads);
    }
}

// Two files with one output: the later one's conversion is what stays.
TEST(FileWorkers, WritesASharedOutputInListingOrder)
{
    MemoryStore store;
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
    MemoryStore store;
    for (int i = 0; i < 50; ++i)
        store.inputs["in" + std::to_string(i)] = "x";
    FileWorkers::Hooks hooks;
    hooks.stopRequested = [&] { return store.loads.load() >= 5; };
    FileWorkers workers(3, store, hooks);
    for (int i = 0; i < 50; ++i)
        workers.Submit(Task("in" + std::to_string(i), "out" + std::to_string(i)));
    EXPECT_NO_THROW(workers.Finish());
    EXPECT_GE(store.loads.load(), 5);
    EXPECT_LE(store.loads.load(), 4 + 3);
    EXPECT_EQ(store.Outputs().size(), static_cast<std::size_t>(store.loads.load()));
}

} // namespace
