#include "platform/DirSearch.h"
#include "platform/PlainFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempFolder.h"

using platform::DirEntry;
using test_support::TempFolder;
using test_support::WriteBytes;

namespace {

std::map<std::string, std::uint32_t> ByName(const std::vector<DirEntry>& entries)
{
    std::map<std::string, std::uint32_t> byName;
    for (const DirEntry& e : entries)
        byName.emplace(e.name, e.attributes);
    return byName;
}

} // namespace

// The walk's search gives every entry the word of the full search, except
// that a regular file's read-only bit is not looked up: folders keep theirs
// (16 and 17 must stay apart), links and other kinds are typed as before.
TEST(SearchFolderForWalk, GivesTheFullWordsBarTheReadOnlyBitOfFiles)
{
    TempFolder folder;
    WriteBytes(folder / "page.htm", "x");
    WriteBytes(folder / "locked.txt", "x");
    WriteBytes(folder / ".locked-hidden", "x");
    ASSERT_EQ(::chmod((folder / "locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((folder / ".locked-hidden").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((folder / "news").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "frozen").c_str(), 0555), 0);
    ASSERT_EQ(::mkdir((folder / ".git").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("news", (folder / "to-news").c_str()), 0);
    ASSERT_EQ(::symlink("locked.txt", (folder / "to-locked").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);

    std::vector<DirEntry> walk;
    ASSERT_TRUE(platform::SearchFolderForWalk(folder.path() + "/", walk));
    const std::map<std::string, std::uint32_t> want = {
        {"page.htm", 32},
        {"locked.txt", 32},
        {".locked-hidden", 32 | 2},
        {"news", 16},
        {"frozen", 16 | 1},
        {".git", 16 | 2},
        {"to-news", 16 | 1024},
        {"to-locked", 32 | 1 | 1024},
        {"dangling", 4 | 1024},
        {"pipe", 4},
    };
    EXPECT_EQ(ByName(walk), want);
    EXPECT_EQ(walk.size(), want.size());

    std::vector<DirEntry> missing{{"stale", 32}};
    EXPECT_FALSE(platform::SearchFolderForWalk(folder / "missing", missing));
    EXPECT_TRUE(missing.empty());
}

// The walk's listing gives the file list the names a listing of its own
// gives (regular files, not hidden), in the same order; a folder with a link
// gives none, since what a link points to can change while the folder stays
// as it is.
TEST(PlainFilesOfWalk, GivesTheNamesOfTheFileListsOwnListing)
{
    TempFolder folder;
    for (const char* name : {"page.htm", "b.txt", ".hidden.htm", "c.html"})
        WriteBytes(folder / name, "x");
    ASSERT_EQ(::chmod((folder / "b.txt").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((folder / "news").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);

    std::vector<DirEntry> walk;
    ASSERT_TRUE(platform::SearchFolderForWalk(folder.path(), walk));
    std::vector<std::string> own;
    ASSERT_TRUE(platform::detail::ListPlainFiles(folder.path(), own));
    EXPECT_EQ(own.size(), 3u);
    EXPECT_EQ(platform::PlainFilesOfWalk(walk), own);

    ASSERT_EQ(::symlink("page.htm", (folder / "alias.htm").c_str()), 0);
    ASSERT_TRUE(platform::SearchFolderForWalk(folder.path(), walk));
    EXPECT_EQ(platform::PlainFilesOfWalk(walk), std::nullopt);
}

// A folder's stamp changes with every name added, removed or renamed in it
// and with its mode.
TEST(StampFolder, ChangesWithTheFoldersNamesAndMode)
{
    TempFolder folder;
    WriteBytes(folder / "a", "x");
    auto stamp = [&] { return platform::StampFolder(folder.path()).value(); };
    const platform::FolderStamp first = stamp();
    EXPECT_TRUE(first == stamp());

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"added", [&] { WriteBytes(folder / "b", "x"); }},
        {"renamed", [&] { ::rename((folder / "b").c_str(), (folder / "c").c_str()); }},
        {"removed", [&] { ::unlink((folder / "c").c_str()); }},
        {"mode", [&] { ::chmod(folder.path().c_str(), 0700); }},
    };
    for (const auto& [label, change] : changes) {
        SCOPED_TRACE(label);
        const platform::FolderStamp before = stamp();
        // Past the clock's tick, so that the change cannot keep the times.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(platform::StampSettled(before));
        change();
        EXPECT_FALSE(stamp() == before);
    }
    EXPECT_FALSE(platform::StampFolder(folder / "a").has_value());
}
