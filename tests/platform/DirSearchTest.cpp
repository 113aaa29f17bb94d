#include "platform/DirSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempFolder.h"

using platform::DirEntry;
using test_support::TempFolder;
using test_support::WriteBytes;

namespace {

std::map<std::string, std::uint32_t> Search(const std::string& folder)
{
    std::vector<DirEntry> entries;
    EXPECT_TRUE(platform::SearchFolder(folder, entries)) << folder;
    std::map<std::string, std::uint32_t> byName;
    for (const DirEntry& e : entries)
        EXPECT_TRUE(byName.emplace(e.name, e.attributes).second) << "twice: " << e.name;
    return byName;
}

} // namespace

// Each kind of entry gets the attribute word Windows would give it: folder
// 16, archive 32 for a file, hidden 2 for a leading '.', read-only 1 from the
// owner's write bit, 1024 for a link, system 4 for anything else.
TEST(SearchFolder, GivesEveryEntryItsAttributeWord)
{
    TempFolder folder;
    auto make = [&](const char* name) { WriteBytes(folder / name, "x"); };
    make("page.htm");
    make("report.2008.htm");
    make("README");
    make("\xD1\x81\xD1\x82\xD1\x80.htm"); // Cyrillic name in UTF-8
    make(".hidden.htm");
    make("locked.txt");
    ASSERT_EQ(::chmod((folder / "locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((folder / "news").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / ".git").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "frozen").c_str(), 0555), 0);
    ASSERT_EQ(::symlink("news", (folder / "to-news").c_str()), 0);
    ASSERT_EQ(::symlink("page.htm", (folder / "to-page.htm").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);

    const std::map<std::string, std::uint32_t> want = {
        {"page.htm", 32},
        {"report.2008.htm", 32},
        {"README", 32},
        {"\xD1\x81\xD1\x82\xD1\x80.htm", 32},
        {".hidden.htm", 32 | 2},
        {"locked.txt", 32 | 1},
        {"news", 16},
        {".git", 16 | 2},
        {"frozen", 16 | 1},
        {"to-news", 16 | 1024},
        {"to-page.htm", 32 | 1024},
        {"dangling", 4 | 1024},
        {"pipe", 4},
    };
    // "." and ".." are not reported.
    EXPECT_EQ(Search(folder.path()), want);
}

TEST(SearchFolder, TakesTheFolderWithOrWithoutATrailingSeparator)
{
    TempFolder folder;
    WriteBytes(folder / "a.htm", "x");
    const std::map<std::string, std::uint32_t> want = {{"a.htm", 32}};
    EXPECT_EQ(Search(folder.path()), want);
    EXPECT_EQ(Search(folder.path() + "/"), want);
}

TEST(SearchFolder, EmptyFolderGivesNoEntries)
{
    TempFolder folder;
    EXPECT_TRUE(Search(folder.path()).empty());
}

// A path that names no readable folder cannot be searched; the entries are
// emptied.
TEST(SearchFolder, FailsForAPathThatIsNoFolder)
{
    TempFolder folder;
    WriteBytes(folder / "file.htm", "x");
    for (const std::string& path : {folder / "missing", folder / "file.htm", std::string()}) {
        SCOPED_TRACE(path);
        std::vector<DirEntry> entries{{"stale", 32}};
        EXPECT_FALSE(platform::SearchFolder(path, entries));
        EXPECT_TRUE(entries.empty());
    }
}

// A folder reached through a link has the identity of the folder itself,
// which is how a walk sees that a link leads back up the tree.
TEST(IdentifyFolder, SeesTheSameFolderThroughALink)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "a/b").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("..", (folder / "a/b/up").c_str()), 0);
    WriteBytes(folder / "file", "x");

    const auto a = platform::IdentifyFolder(folder / "a");
    const auto b = platform::IdentifyFolder(folder / "a/b");
    const auto up = platform::IdentifyFolder(folder / "a/b/up");
    ASSERT_TRUE(a && b && up);
    EXPECT_EQ(*up, *a);
    EXPECT_NE(*a, *b);
    EXPECT_FALSE(platform::IdentifyFolder(folder / "file"));
    EXPECT_FALSE(platform::IdentifyFolder(folder / "missing"));
}
