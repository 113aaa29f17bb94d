#include "platform/DirSearch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"

using platform::DirEntry;
using platform_test::TempFolder;
using platform_test::WriteBytes;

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
