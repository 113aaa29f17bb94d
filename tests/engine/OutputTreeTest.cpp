// Outputs into another tree: where a folder's outputs go, which targets
// are refused, and the folders made below the target.
#include "engine/OutputTree.h"
#include "platform/FileError.h"
#include "platform/MakeFolders.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using test_support::TempFolder;
using test_support::WriteBytes;

TEST(OutputTree, AFolderKeepsItsPathRelativeToTheSourceRoot)
{
    const struct {
        const char* target;
        const char* sourceRoot;
        const char* folder;
        std::optional<std::string> want;
    } cases[] = {
        {"/out", "/site", "/site", "/out"},
        {"/out/", "/site/", "/site/", "/out"},
        {"/out", "/site/", "/site/news", "/out/news"},
        {"/out", "/site", "/site/news/old", "/out/news/old"},
        {"/", "/site", "/site/a", "/a"},
        // A path that does not lead below the source root is refused.
        {"/out", "/site", "/site2/a", std::nullopt},
        {"/out", "/site", "/other/a", std::nullopt},
        {"/out", "/site", "/site/../etc", std::nullopt},
        {"/out", "/site", "/site/a/..", std::nullopt},
        {"/out", "/site", "/site/./a", std::nullopt},
        {"/out", "/site", "/site//a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.sourceRoot + " " + c.folder);
        EXPECT_EQ(engine::OutputFolderUnder(c.target, c.sourceRoot, c.folder), c.want);
    }
}

// Trees that would take in each other's files are refused; the source
// folder itself is its own target.
TEST(OutputTree, RefusesTargetsThatOverlapTheSourceTree)
{
    TempFolder t;
    const std::string site = t / "site";
    std::filesystem::create_directories(site + "/news");
    std::filesystem::create_directories(t / "out");
    std::filesystem::create_symlink(site + "/news", t / "link");
    const std::string inside = "it lies inside the source folder " + site;
    const std::string around = "the source folder " + site + " lies inside it";
    const struct {
        std::string target;
        std::string want;
    } cases[] = {
        {t / "out", ""},
        {t / "out/new/deeper", ""},
        {site, ""},
        {site + "/", ""},
        {site + "/news", inside},
        {site + "/missing/x", inside},
        {t / "link", inside},
        {t / "link/new", inside},
        {t.path(), around},
        {"/", around},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(engine::OutputTreeConflict(c.target, site), c.want);
    }
}

// Below the root nothing is followed: a link, a file or a name that leads
// elsewhere on the way is refused with what it is, and nothing is made
// past it.
TEST(OutputTree, MakesFoldersBelowTheRootAndNothingThroughALink)
{
    TempFolder t;
    const std::string root = t / "out";
    platform::MakeFoldersBelow(root, root + "/a/b");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));

    std::filesystem::create_directories(t / "elsewhere");
    std::filesystem::create_symlink(t / "elsewhere", root + "/link");
    WriteBytes(root + "/file", "x");
    const struct {
        std::string folder;
        std::string what;
    } cases[] = {
        {root + "/link/c", "Cannot create folder " + root + "/link: Is a symbolic link"},
        {root + "/file/c", "Cannot create folder " + root + "/file: Not a directory"},
        {root + "/a/../c", "Cannot create folder " + root + "/a/..: Invalid argument"},
        {t / "outer", "Cannot create folder " + t / "outer" + ": Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        for (const bool make : {true, false}) {
            try {
                platform::MakeFoldersBelow(root, c.folder, make);
                ADD_FAILURE() << "not refused";
            } catch (const platform::FileError& e) {
                EXPECT_EQ(std::string(e.what()), c.what);
            }
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(t / "elsewhere"));
    // Only looked at: what is not there yet is not made.
    platform::MakeFoldersBelow(root, root + "/new/deeper", false);
    EXPECT_FALSE(std::filesystem::exists(root + "/new"));
}

} // namespace
