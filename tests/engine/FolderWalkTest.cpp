// The folder walk: the scan below the source folder and the conversion of
// every folder it collects.
#include "engine/Converter.h"
#include "engine/FileWorkers.h"

#include "EngineFixtures.h"
#include "platform/FileError.h"
#include "platform/FileMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <utility>
#include <thread>
#include <optional>
#include <mutex>
#include <functional>
#include <condition_variable>
#include <chrono>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

using engine_test::Exists;
using engine_test::FakeWindow;
using engine_test::ReadBytes;
using engine_test::TempFolder;
using engine_test::WriteBytes;

// Builds a fixture from lines: "dir/" a folder, "name" a file holding
// "x", "name -> target" a symbolic link; a folder line "dir/ 0555" gets
// those mode bits once everything is made.
void Build(const TempFolder& root, const std::vector<std::string>& entries)
{
    std::vector<std::pair<std::string, unsigned>> modes;
    for (const std::string& e : entries) {
        if (const auto arrow = e.find(" -> "); arrow != std::string::npos) {
            std::filesystem::create_symlink(e.substr(arrow + 4), root / e.substr(0, arrow));
        } else if (const auto slash = e.find("/ "); slash != std::string::npos) {
            std::filesystem::create_directories(root / e.substr(0, slash));
            modes.emplace_back(root / e.substr(0, slash), std::stoul(e.substr(slash + 2), nullptr, 8));
        } else if (e.back() == '/') {
            std::filesystem::create_directories(root / e);
        } else {
            WriteBytes(root / e, "x");
        }
    }
    for (const auto& [path, mode] : modes)
        ::chmod(path.c_str(), mode);
}

// FolderList as paths relative to the root ("" for the root itself).
std::vector<std::string> Relative(const TempFolder& root, const platform::StringList& folders)
{
    std::vector<std::string> out;
    for (const std::string& f : folders)
        out.push_back(f == root.path() ? "" : f.substr(root.path().size() + 1));
    return out;
}

// Depth first: the folders below an entry follow it, all together.
bool DepthFirst(const std::vector<std::string>& folders)
{
    for (std::size_t k = 0; k < folders.size(); ++k) {
        const std::string prefix = folders[k].empty() ? "" : folders[k] + "/";
        std::size_t j = k + 1;
        while (j < folders.size() && folders[j].rfind(prefix, 0) == 0)
            ++j;
        for (std::size_t rest = j; rest < folders.size(); ++rest)
            if (folders[rest].rfind(prefix, 0) == 0)
                return false;
    }
    return true;
}

// Folders named `name`, one inside the other in `root`, beyond the 4096
// bytes a path may have; made one step at a time from the folder above.
// Gives the first path too long to open.
std::string MakeTooDeep(const TempFolder& root, const std::string& name)
{
    int parent = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::string deep = root.path();
    std::string firstTooLong;
    for (int level = 0; parent >= 0 && level < 18; ++level) {
        if (::mkdirat(parent, name.c_str(), 0755) != 0)
            break;
        const int child = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(parent);
        parent = child;
        deep += "/" + name;
        if (firstTooLong.empty() && deep.size() >= PATH_MAX)
            firstTooLong = deep;
    }
    if (parent >= 0)
        ::close(parent);
    return firstTooLong;
}

// The deep folders defeat a removal by path.
void RemoveTooDeep(const TempFolder& root, const std::string& name)
{
    EXPECT_EQ(std::system(("rm -rf '" + root.path() + "/" + name + "'").c_str()), 0);
}

struct WalkRun {
    // `newer`: only newer inputs, with the folders looked at ahead of the pass.
    explicit WalkRun(const std::string& root, engine::FileStore& files = engine::DiskFiles(), bool newer = false)
        : converter(window, files)
    {
        window.ShowFolder(root);
        converter.BeginRun(root);
        converter.OnlyNewer = newer;
        if (newer)
            converter.Walk = engine::WalkMode::ScanFirstListingOnce;
    }
    engine_test::KeepCurrentFolder keep;
    FakeWindow window;
    engine::Converter converter;
};

// ---------------------------------------------------------------------------
// Which folders a run converts
// ---------------------------------------------------------------------------

TEST(FolderWalk, CollectsCountsAndConvertsTheTree)
{
    struct {
        std::string label;
        std::vector<std::string> entries;
        bool subfolders;
        std::set<std::string> wantFolders;
        std::int32_t wantFolderCount, wantFileCount;
        std::vector<std::string> wantOutputs, wantNoOutputs;
    } cases[] = {
        {"plain folders, depth first",
         {"page.htm", "logo.gif", "news/", "news/a.htm", "news/old/", "news/old/b.htm", "empty/", "aa/", "aa/ab/"},
         true, {"", "news", "news/old", "empty", "aa", "aa/ab"}, 5, 4,
         {"page.txt", "news/a.txt", "news/old/b.txt"}, {}},
        // A folder whose attribute word is not exactly 16 is counted as a
        // file and not converted; the plain folders below it are.
        {"hidden and read-only folders",
         {".h/", ".h/b.htm", ".h/inner/", ".h/inner/c.htm", "ro/plain/", "ro/plain/e.htm", "ro/d.htm", "ro/ 0555"},
         true, {"", ".h/inner", "ro/plain"}, 2, 6,
         {".h/inner/c.txt", "ro/plain/e.txt"}, {".h/b.txt", "ro/d.txt"}},
        // A link to a folder is counted as an entry that is not a plain
        // folder and is never entered: not back into the tree, not out of it.
        {"links back into the tree",
         {"news/", "news/a.htm", "loop -> .", "news/back -> ..", "alias -> news"},
         true, {"", "news"}, 1, 4, {"news/a.txt"}, {}},
        {"two folders linked to each other",
         {"a/", "c/", "a/b -> ../c", "c/d -> ../a"},
         true, {"", "a", "c"}, 2, 2, {}, {}},
        {"many links to one folder",
         {"t/", "t/a.htm", "t/sub/", "l1 -> t", "l2 -> t", "t/sub/x -> ..", "t/sub/y -> .."},
         true, {"", "t", "t/sub"}, 2, 5, {"t/a.txt"}, {}},
        {"a dangling link counts as a file", {"x.htm", "gone.htm -> nowhere.htm"}, true, {""}, 0, 2, {"x.txt"}, {"gone.txt"}},
        // Without the subfolder box only the source folder is converted.
        {"subfolder box cleared", {"page.htm", "news/", "news/a.htm"}, false, {""}, 0, 0,
         {"page.txt"}, {"news/a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder root;
        Build(root, c.entries);
        WalkRun run(root.path());
        run.window.subfolders = c.subfolders;
        run.converter.ConvertFolders();

        const std::vector<std::string> folders = Relative(root, run.converter.FolderList);
        EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()), c.wantFolders);
        EXPECT_EQ(folders.size(), c.wantFolders.size());
        EXPECT_EQ(folders.front(), "");
        EXPECT_TRUE(DepthFirst(folders));
        EXPECT_EQ(run.converter.FolderCount, c.wantFolderCount);
        EXPECT_EQ(run.converter.FileCount, c.wantFileCount);
        for (const auto& out : c.wantOutputs)
            EXPECT_EQ(ReadBytes(root / out), "x\r\n") << out;
        for (const auto& out : c.wantNoOutputs)
            EXPECT_FALSE(Exists(root / out)) << out;
    }
}

// A link to a folder outside the tree leads the run nowhere outside it, and
// links that all lead to the same folders do not make the walk meet them
// over and over (each level's two links used to double the work).
TEST(FolderWalk, StaysInsideTheTreeAndMeetsEachFolderOnce)
{
    TempFolder root;
    Build(root, {"in/", "in/a.htm", "out/", "out/b.htm", "out/plain/", "out/plain/c.htm", "in/away -> ../out"});
    std::vector<std::string> chain;
    std::string level = "in/chain";
    for (int i = 0; i < 12; ++i) {
        chain.push_back(level + "/");
        chain.push_back(level + "/p.htm");
        chain.push_back(level + "/l1 -> ../" + std::to_string(i + 1));
        chain.push_back(level + "/l2 -> ../" + std::to_string(i + 1));
        level = "in/" + std::to_string(i + 1);
    }
    chain.push_back(level + "/");
    Build(root, chain);

    engine_test::TestStore store;
    WalkRun run(root / "in", store);
    run.converter.ConvertFolders();
    EXPECT_EQ(store.Loaded().size(), 13u); // a.htm and one page per level
    EXPECT_EQ(run.converter.FolderList.size(), 14u);
    EXPECT_FALSE(Exists(root / "out/b.txt"));
    EXPECT_FALSE(Exists(root / "out/plain/c.txt"));
}

// The first entry is the source text as it stands; the others are built
// with one separator, whether or not the source text ends with one.
TEST(FolderWalk, BuildsFolderPathsWithOneSeparator)
{
    TempFolder root;
    Build(root, {"news/", "news/old/"});
    for (const std::string& source : {root.path(), root.path() + "/"}) {
        SCOPED_TRACE(source);
        WalkRun run(source);
        run.converter.ScanFolder(source);
        EXPECT_EQ(run.converter.FolderList,
                  (platform::StringList{source, root / "news", root / "news/old"}));
    }
}

// Each folder is shown in both folder texts, made the current folder and
// converted from its own file list; the progress starts again at 0.
TEST(FolderWalk, PointsTheWindowAtEachFolder)
{
    TempFolder root;
    Build(root, {"a.htm", "b.htm", "sub/", "sub/c.htm", "sub/d.htm"});
    WalkRun run(root.path());
    run.converter.ConvertFolders();
    EXPECT_EQ(run.window.entered, (std::vector<std::string>{root.path(), root / "sub"}));
    EXPECT_EQ(run.window.result, root / "sub");
    EXPECT_EQ(std::filesystem::current_path().string(), root / "sub");
    EXPECT_EQ(run.window.progress, (std::vector<std::int32_t>{0, 50, 0, 50}));
    EXPECT_EQ(run.converter.ListedFileCount, 2.0f);
}

// A path far longer than the old 260-character limit is walked and converted.
TEST(FolderWalk, HandlesLongPaths)
{
    TempFolder root;
    std::string deep;
    for (int level = 0; level < 14; ++level)
        deep += std::string(200, static_cast<char>('a' + level)) + "/";
    Build(root, {deep, deep + "page.htm"});
    WalkRun run(root.path());
    run.converter.ConvertFolders();
    EXPECT_EQ(run.converter.FolderCount, 14);
    EXPECT_GT((root / deep).size(), 2800u);
    EXPECT_EQ(ReadBytes(root / (deep + "page.txt")), "x\r\n");
}

// ---------------------------------------------------------------------------
// The scan's listings
// ---------------------------------------------------------------------------

// A window that logs the folders the pass enters and what the run reports,
// in the order they come, with the root's path taken out; the workers may
// call it from their threads.
class SharedWindow : public FakeWindow {
public:
    explicit SharedWindow(std::string root) : root_(std::move(root)) {}
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    bool StopRequested() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return FakeWindow::StopRequested();
    }
    void EnterFolder(const std::string& folder) override
    {
        Log("enter " + Short(folder));
        FakeWindow::EnterFolder(folder);
    }
    void ReportSkipped(const engine::SkippedConversion& s) override { Log("skip " + Short(s.outputPath)); }
    void ReportUnreadableFolder(const std::string& folder, const std::string& reason) override
    {
        Log("unreadable " + Short(folder) + ": " + reason);
    }

private:
    // The path below the root, each deep folder's long name as "Q".
    std::string Short(const std::string& path) const
    {
        std::string shown = path.rfind(root_, 0) == 0 ? "<root>" + path.substr(root_.size()) : path;
        const std::string deep(250, 'q');
        for (std::size_t at; (at = shown.find(deep)) != std::string::npos;)
            shown.replace(at, deep.size(), "Q");
        return shown;
    }
    void Log(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    const std::string root_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

struct SharedRun {
    SharedRun(const std::string& root, bool listingOnce) : window(root), converter(window)
    {
        window.ShowFolder(root);
        converter.BeginRun(root);
        converter.Walk = listingOnce ? engine::WalkMode::ScanFirstListingOnce : engine::WalkMode::ScanFirst;
    }
    engine_test::KeepCurrentFolder keep;
    SharedWindow window;
    engine::Converter converter;
};

// With the scan's listings kept for the pass, a run finds, converts and
// reports exactly what a run that lists each folder again does, in the same
// order; with workers too.
TEST(FolderWalk, TheScansListingsGiveTheSameRun)
{
    const std::vector<std::string> tree = {
        "page.htm", "news/", "news/a.htm", "news/old/", "news/old/b.htm", ".h/", ".h/inner/", ".h/inner/c.htm",
        "loop -> .", "alias -> news", "taken.htm", "taken.txt/", "news/old/busy.htm", "news/old/busy.txt/", "z/",
        "z/d.htm"};
    const std::string deepName(250, 'q');
    struct Outcome {
        std::vector<std::string> folders, entered, reports, outputs;
        std::int32_t folderCount, fileCount, unreadableCount;
    };
    auto runOnce = [&](bool listingOnce, int jobs) {
        TempFolder root;
        Build(root, tree);
        EXPECT_FALSE(MakeTooDeep(root, deepName).empty());
        SharedRun run(root.path(), listingOnce);
        std::optional<engine::FileWorkers> workers;
        if (jobs > 0) {
            engine::FileWorkers::Hooks hooks;
            hooks.reportSkipped = [&run](const engine::SkippedConversion& s) { run.window.ReportSkipped(s); };
            workers.emplace(jobs, engine::DiskFiles(), std::move(hooks));
            run.converter.UseWorkers(&*workers);
        }
        run.converter.ConvertFolders();
        Outcome o{Relative(root, run.converter.FolderList), {}, {}, {},
                  run.converter.FolderCount, run.converter.FileCount, run.converter.UnreadableFolderCount};
        // The folders entered, and the reports, each in their order.
        for (const std::string& e : run.window.Events())
            (e.rfind("enter ", 0) == 0 ? o.entered : o.reports).push_back(e);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
            if (entry.is_regular_file() && entry.path().extension() == ".txt")
                o.outputs.push_back(entry.path().string().substr(root.path().size()));
        std::sort(o.outputs.begin(), o.outputs.end());
        RemoveTooDeep(root, deepName);
        return o;
    };
    const Outcome first = runOnce(false, 0);
    ASSERT_EQ(first.unreadableCount, 1);
    ASSERT_EQ(first.reports.size(), 3u); // the deep folder, taken.txt, busy.txt
    for (const int jobs : {0, 1, 2}) {
        SCOPED_TRACE("workers: " + std::to_string(jobs));
        const Outcome beside = runOnce(true, jobs);
        EXPECT_EQ(beside.folders, first.folders);
        EXPECT_EQ(beside.entered, first.entered);
        EXPECT_EQ(beside.reports, first.reports);
        EXPECT_EQ(beside.outputs, first.outputs);
        EXPECT_EQ(beside.folderCount, first.folderCount);
        EXPECT_EQ(beside.fileCount, first.fileCount);
        EXPECT_EQ(beside.unreadableCount, first.unreadableCount);
    }
}

// The scan ends before the pass enters the first folder: what the pass has
// to report comes after the scan's own reports.
TEST(FolderWalk, TheScanEndsBeforeThePassBegins)
{
    TempFolder root;
    Build(root, {"a.htm", "taken.htm", "taken.txt/", "sub/", "sub/b.htm"});
    const std::string deepName(250, 'q');
    const std::string tooDeep = MakeTooDeep(root, deepName);
    ASSERT_FALSE(tooDeep.empty());
    SharedRun run(root.path(), true);
    run.converter.ConvertFolders();
    const std::vector<std::string> events = run.window.Events();
    // The scan reported the folder it could not read before the pass entered the root.
    const auto entered = std::find(events.begin(), events.end(), "enter <root>/sub");
    ASSERT_NE(entered, events.end());
    const auto unreadable = std::find_if(events.begin(), events.end(),
                                         [](const std::string& e) { return e.rfind("unreadable ", 0) == 0; });
    const auto skip = std::find(events.begin(), events.end(), "skip <root>/taken.txt");
    ASSERT_NE(unreadable, events.end());
    ASSERT_NE(skip, events.end());
    EXPECT_LT(unreadable - events.begin(), skip - events.begin());
    EXPECT_LT(unreadable - events.begin(), entered - events.begin());
    EXPECT_EQ(ReadBytes(root / "a.txt"), "x\r\n");
    EXPECT_EQ(ReadBytes(root / "sub/b.txt"), "x\r\n");
    RemoveTooDeep(root, deepName);
}

// ---------------------------------------------------------------------------
// Stops and failures
// ---------------------------------------------------------------------------

// Runs `body` for a walk of every input, then for one of newer inputs alone.
void ForEachWalk(const std::function<void(bool newer)>& body)
{
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer" : "all");
        body(newer);
    }
}

// A stop during the scan leaves the list as far as it got and converts nothing.
TEST(FolderWalk, AStopDuringTheScanConvertsNothing)
{
    ForEachWalk([](bool newer) {
        TempFolder root;
        Build(root, {"a.htm", "b/", "c/", "d/", "e/"});
        engine_test::TestStore store;
        WalkRun run(root.path(), store, newer);
        run.window.stopAtLook = 3; // the third entry of the scan
        run.converter.ConvertFolders();
        EXPECT_LT(run.converter.FolderList.size(), 4u);
        EXPECT_EQ(run.converter.FolderCount + run.converter.FileCount, 2);
        EXPECT_TRUE(store.Loaded().empty());
    });
}

// A stop during a file: the file is finished, no further folder is entered.
// Also with folders looked at ahead of the pass (--newer).
TEST(FolderWalk, AStopEntersNoFurtherFolder)
{
    ForEachWalk([](bool newer) {
        TempFolder root;
        Build(root, {"a.htm", "sub/", "sub/b.htm", "sub2/", "sub2/c.htm"});
        engine_test::TestStore store;
        WalkRun run(root.path(), store, newer);
        store.beforeLoad = [&](const std::string&) { run.window.stop = true; };
        run.converter.ConvertFolders();
        EXPECT_TRUE(Exists(root / "a.txt"));
        EXPECT_FALSE(Exists(root / "sub/b.txt"));
        EXPECT_EQ(run.window.entered.size(), 1u);
    });
}

// A folder that is gone when its turn comes empties the list: nothing to
// convert, no error, and the walk goes on.
TEST(FolderWalk, AFolderRemovedBeforeItsTurnIsPassedOver)
{
    TempFolder root;
    Build(root, {"a.htm", "gone/", "gone/b.htm", "kept/", "kept/c.htm"});
    engine_test::TestStore store;
    WalkRun run(root.path(), store);
    store.beforeLoad = [&](const std::string& path) {
        if (engine_test::EndsWith(path, "/a.htm"))
            std::filesystem::remove_all(root / "gone");
    };
    run.converter.ConvertFolders();
    EXPECT_EQ(run.converter.FolderList.size(), 3u);
    EXPECT_EQ(ReadBytes(root / "kept/c.txt"), "x\r\n");
    EXPECT_EQ(store.Loaded().size(), 2u);
}

// The pass enters a folder with the list the scan made of it only while the
// folder shows no change: a file added or removed after the scan, or a link
// among the entries, has the folder listed again.
TEST(FolderWalk, KeepsTheScansListOfAFolderOnlyWhileItIsUnchanged)
{
    struct ListingWindow : FakeWindow {
        std::vector<std::string> enteredListed;
        bool EnterListedFolder(const std::string& folder, const std::vector<std::string>& plainFiles) override
        {
            enteredListed.push_back(folder);
            entered.push_back(folder);
            result = folder;
            if (folder != source) {
                source = folder;
                list = platform::MatchingFiles(plainFiles, mask);
            }
            return true;
        }
    };
    TempFolder root;
    Build(root, {"a.htm", "same/", "same/b.htm", "added/", "added/c.htm", "removed/", "removed/d.htm",
                 "removed/e.htm", "linked/", "linked/f.htm", "linked/g.htm -> f.htm"});
    // Times the file system may still give again are not trusted: the tree
    // is left a few clock ticks old first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    engine_test::TestStore store;
    engine_test::KeepCurrentFolder keep;
    ListingWindow window;
    engine::Converter converter(window, store);
    window.ShowFolder(root.path());
    converter.BeginRun(root.path());
    converter.Walk = engine::WalkMode::ScanFirstListingOnce;
    // The root's page is converted after the scan, before any subfolder.
    store.beforeLoad = [&](const std::string& path) {
        if (engine_test::EndsWith(path, "/a.htm")) {
            WriteBytes(root / "added/new.htm", "x");
            std::filesystem::remove(root / "removed/e.htm");
        }
    };
    converter.ConvertFolders();

    EXPECT_EQ(window.enteredListed, std::vector<std::string>{root / "same"});
    for (const char* out : {"a.txt", "same/b.txt", "added/c.txt", "added/new.txt", "removed/d.txt", "linked/f.txt",
                            "linked/g.txt"})
        EXPECT_EQ(ReadBytes(root / out), "x\r\n") << out;
    EXPECT_FALSE(Exists(root / "removed/e.txt"));
}

// A --newer run over many folders that enters them with the scan's lists
// skips, converts and reports exactly what a run that lists each folder
// again does, in the same order: folders up to date, with newer inputs,
// with outputs missing, a big one, and one changed after the scan listed
// it, which is listed and decided again.
TEST(FolderWalk, ANewerRunWithTheScansListsHasTheSameOutcome)
{
    // A window that takes the scan's lists.
    class ListingWindow : public SharedWindow {
    public:
        using SharedWindow::SharedWindow;
        bool EnterListedFolder(const std::string& folder, const std::vector<std::string>& plainFiles) override
        {
            if (folder == source)
                return false;
            enteredWithList.push_back(folder);
            EnterFolder(folder);
            list = platform::MatchingFiles(plainFiles, mask);
            return true;
        }
        std::vector<std::string> enteredWithList;
    };

    const auto now = std::filesystem::file_time_type::clock::now();
    // Inputs 100 s old; an output 50 s old, or missing.
    auto page = [&](const std::filesystem::path& input, bool newer, bool output) {
        WriteBytes(input, "x");
        std::filesystem::last_write_time(input, now - std::chrono::seconds(newer ? 10 : 100));
        if (!output)
            return;
        std::filesystem::path out = input;
        WriteBytes(out.replace_extension(".txt"), "kept");
        std::filesystem::last_write_time(out, now - std::chrono::seconds(50));
    };
    auto build = [&](const TempFolder& root) {
        page(root / "root.htm", true, true);
        for (int f = 0; f < 20; ++f) {
            const std::filesystem::path folder = root / ("f" + std::to_string(f));
            std::filesystem::create_directory(folder);
            page(folder / "a.htm", false, true);  // up to date
            page(folder / "b.htm", f % 3 == 0, true); // newer input in some
            page(folder / "c.htm", false, f % 4 != 1); // missing output in some
        }
        // Enough looks to be shared.
        for (int i = 0; i < 40; ++i)
            page(root / ("f5/big" + std::to_string(i) + ".htm"), i % 7 == 0, i % 5 != 0);
        page(root / "f9/marker.htm", false, true);
        // Times the file system may still give again are not trusted.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    struct Outcome {
        std::vector<std::string> events, loaded, entered;
        std::vector<std::pair<std::string, std::string>> tree;
    };
    auto runOnce = [&](bool scansLists) {
        TempFolder root;
        build(root);
        engine_test::TestStore store;
        engine_test::KeepCurrentFolder keep;
        ListingWindow window(root.path());
        engine::Converter converter(window, store);
        window.ShowFolder(root.path());
        converter.BeginRun(root.path());
        converter.OnlyNewer = true;
        converter.Walk = scansLists ? engine::WalkMode::ScanFirstListingOnce : engine::WalkMode::ScanFirst;
        // The root's page is converted after the scan, before any subfolder:
        // once the scan has listed the marked folder, a page is added to it
        // and its up-to-date output is made stale.
        store.beforeLoad = [&](const std::string& path) {
            if (!engine_test::EndsWith(path, "/root.htm"))
                return;
            WriteBytes(root / "f9/late.htm", "x");
            std::filesystem::last_write_time(root / "f9/a.txt", now - std::chrono::seconds(200));
        };
        converter.ConvertFolders();
        Outcome o{window.Events(), {}, window.enteredWithList, engine_test::TreeContents(root.path())};
        for (const std::string& path : store.Loaded())
            o.loaded.push_back(path.substr(root.path().size()));
        for (std::string& folder : o.entered)
            folder = folder.substr(root.path().size());
        return o;
    };
    const Outcome plain = runOnce(false);
    const Outcome ahead = runOnce(true);
    EXPECT_EQ(ahead.events, plain.events);
    EXPECT_EQ(ahead.loaded, plain.loaded);
    EXPECT_EQ(ahead.tree, plain.tree);
    // The scan's lists served every subfolder but the changed one.
    EXPECT_TRUE(plain.entered.empty());
    EXPECT_EQ(ahead.entered.size(), 19u);
    EXPECT_EQ(std::count(ahead.entered.begin(), ahead.entered.end(), "/f9"), 0);
    // What the runs did: the changed folder's pages are converted.
    const auto loaded = [&](const std::string& path) {
        return std::count(plain.loaded.begin(), plain.loaded.end(), path) == 1;
    };
    EXPECT_TRUE(loaded("/f9/late.htm"));
    EXPECT_TRUE(loaded("/f9/a.htm"));
    EXPECT_FALSE(loaded("/f8/a.htm"));
    EXPECT_TRUE(loaded("/f6/b.htm"));
    EXPECT_TRUE(loaded("/f5/c.htm"));
    // The root's, the newer b's, the c's without outputs, the big folder's
    // newer or without outputs, and the changed folder's two.
    EXPECT_EQ(plain.loaded.size(), 1u + 7u + 5u + 12u + 2u);
}

// A --newer walk that keeps the scan's listings finds, counts, converts and
// reports what a walk that lists each folder again does; a folder changed
// while the scan goes on is listed again by the pass, and its pages as they
// are then are the ones converted.
TEST(FolderWalk, KeepingTheScansListingsGivesTheSameOutcome)
{
    // Changes the tree at the scan's first look at the stop request, on the
    // root's first entry.
    class HeldWindow : public SharedWindow {
    public:
        using SharedWindow::SharedWindow;
        std::function<void()> onFirstLook;
        bool StopRequested() override
        {
            if (onFirstLook)
                std::exchange(onFirstLook, nullptr)();
            return SharedWindow::StopRequested();
        }
    };
    std::vector<std::string> tree = {"a.htm", "link -> t1"};
    for (int t = 0; t < 6; ++t) {
        const std::string top = "t" + std::to_string(t) + "/";
        tree.insert(tree.end(), {top, top + "p.htm", top + "s0/", top + "s0/q.htm", top + "s1/", top + "s1/r.htm",
                                 top + "s1/deep/", top + "s1/deep/d.htm", top + ".hidden/", top + ".hidden/h.htm"});
    }
    struct Outcome {
        std::vector<std::string> folders, events, loaded;
        std::vector<std::pair<std::string, std::string>> tree;
        std::int32_t folderCount = 0, fileCount = 0;
    };
    auto runOnce = [&](bool keepListings, bool change) {
        TempFolder root;
        Build(root, tree);
        // Times the file system may still give again are not trusted.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine_test::TestStore store;
        engine_test::KeepCurrentFolder keep;
        HeldWindow window(root.path());
        engine::Converter converter(window, store);
        window.ShowFolder(root.path());
        converter.BeginRun(root.path());
        converter.OnlyNewer = true;
        converter.Walk = keepListings ? engine::WalkMode::ScanFirstListingOnce : engine::WalkMode::ScanFirst;
        window.onFirstLook = [&] {
            if (change) {
                WriteBytes(root / "t4/new.htm", "x");
                std::filesystem::remove(root / "t5/p.htm");
            }
        };
        converter.ConvertFolders();
        Outcome o{Relative(root, converter.FolderList), window.Events(), {}, engine_test::TreeContents(root.path()),
                  converter.FolderCount.load(), converter.FileCount.load()};
        for (const std::string& path : store.Loaded())
            o.loaded.push_back(path.substr(root.path().size()));
        return o;
    };
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        const Outcome plain = runOnce(false, change);
        const Outcome ahead = runOnce(true, change);
        EXPECT_EQ(ahead.folders, plain.folders);
        EXPECT_EQ(ahead.events, plain.events);
        EXPECT_EQ(ahead.loaded, plain.loaded);
        EXPECT_EQ(ahead.tree, plain.tree);
        EXPECT_EQ(plain.folders.size(), 1u + 6u * 4u);
        EXPECT_EQ(std::count(plain.loaded.begin(), plain.loaded.end(), "/t4/new.htm"), change ? 1 : 0);
        EXPECT_EQ(std::count(plain.loaded.begin(), plain.loaded.end(), "/t5/p.htm"), change ? 0 : 1);
        // The scan's counts are of the folders as it listed them.
        EXPECT_EQ(ahead.folderCount, plain.folderCount);
        EXPECT_EQ(ahead.fileCount, plain.fileCount);
    }
}

// A folder whose path is too long to open is reported with its reason, once,
// and counted; the rest of the tree is converted.
TEST(FolderWalk, ReportsAFolderItCannotOpenAndGoesOn)
{
    TempFolder root;
    Build(root, {"a.htm", "z/", "z/c.htm"});
    const std::string name(250, 'd');
    const std::string firstTooLong = MakeTooDeep(root, name);
    ASSERT_FALSE(firstTooLong.empty());

    WalkRun run(root.path());
    run.converter.ConvertFolders();
    EXPECT_EQ(run.window.unreadable,
              (std::vector<std::pair<std::string, std::string>>{{firstTooLong, "File name too long"}}));
    EXPECT_EQ(run.converter.UnreadableFolderCount, 1);
    EXPECT_EQ(ReadBytes(root / "a.txt"), "x\r\n");
    EXPECT_EQ(ReadBytes(root / "z/c.txt"), "x\r\n");
    RemoveTooDeep(root, name);
}

// A run ends by syncing the folders it wrote into, after the last write,
// with workers too; after a stop as well, but not after a file error.
TEST(FolderWalk, SyncsTheFoldersItWroteIntoAtTheEnd)
{
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        TempFolder root;
        Build(root, {"a.htm", "b.htm", "empty/", "sub/", "sub/c.htm", "sub/d.gif"});
        engine_test::TestStore store;
        WalkRun run(root.path(), store);
        engine::FileWorkers workers(jobs, store, {});
        if (jobs > 1)
            run.converter.UseWorkers(&workers);
        run.converter.ConvertFolders();
        std::vector<std::string> events = store.Events();
        ASSERT_EQ(events.size(), 4u);
        std::sort(events.begin(), events.end() - 1);
        EXPECT_EQ(events, (std::vector<std::string>{"save " + root / "a.txt", "save " + root / "b.txt",
                                                    "save " + root / "sub/c.txt",
                                                    "sync " + root.path() + "/ " + root / "sub/"}));
    }
    {
        TempFolder root;
        Build(root, {"a.htm", "sub/", "sub/b.htm"});
        engine_test::TestStore store;
        WalkRun run(root.path(), store);
        store.beforeLoad = [&](const std::string&) { run.window.stop = true; };
        run.converter.ConvertFolders();
        EXPECT_EQ(store.Events(), (std::vector<std::string>{"save " + root / "a.txt", "sync " + root.path() + "/"}));
    }
    {
        TempFolder root;
        Build(root, {"a.htm"});
        engine_test::TestStore store;
        WalkRun run(root.path(), store);
        store.beforeLoad = [&](const std::string&) { std::filesystem::remove(root / "a.htm"); };
        EXPECT_THROW(run.converter.ConvertFolders(), platform::FileError);
        EXPECT_TRUE(store.Events().empty());
    }
    // The disk store passes over a folder that is gone.
    TempFolder root;
    EXPECT_NO_THROW(engine::DiskFiles().SyncFolders({root / "gone/", root.path() + "/", root.path()}));
}

// Descriptors of this process open on `folder` or anything in it.
int OpenBelow(const std::string& folder)
{
    int count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        count += !error && (target == folder || target.rfind(folder + "/", 0) == 0);
    }
    return count;
}

// What the disk store holds open while a run writes (to sync it as it goes)
// is given back when the run ends, however it ends: a stick written to can
// be unmounted after the run.
TEST(FolderWalk, HoldsNothingOpenAfterARun)
{
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        TempFolder root;
        Build(root, {"a.htm", "sub/", "sub/b.htm"});
        WalkRun run(root.path());
        engine::FileWorkers workers(jobs, engine::DiskFiles(), {});
        if (jobs > 1)
            run.converter.UseWorkers(&workers);
        run.converter.ConvertFolders();
        EXPECT_TRUE(Exists(root / "sub/b.txt"));
        EXPECT_EQ(OpenBelow(root.path()), 0);
    }
    // A run ended by a file error: see AFileErrorEndsTheRun.
}

// A file error ends the whole run: the folders after it are not converted.
TEST(FolderWalk, AFileErrorEndsTheRun)
{
    ForEachWalk([](bool newer) {
        TempFolder root;
        Build(root, {"a.htm", "b.htm", "sub/", "sub/c.htm"});
        engine_test::TestStore store;
        WalkRun run(root.path(), store, newer);
        store.beforeLoad = [&](const std::string& path) {
            if (engine_test::EndsWith(path, "/a.htm"))
                std::filesystem::remove(root / "b.htm");
        };
        EXPECT_THROW(run.converter.ConvertFolders(), platform::FileError);
        EXPECT_TRUE(Exists(root / "a.txt"));
        EXPECT_FALSE(Exists(root / "sub/c.txt"));
        EXPECT_EQ(OpenBelow(root.path()), 0); // nothing held open after it either
    });
}

} // namespace
