/*
 * Checks the path functions against the real file system: the running program's own path, which
 * paths count as folders, and changes of the current folder, read back through getcwd.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempFolder.h"

using test_support::TempFolder;
using test_support::WriteBytes;

namespace {

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

} // namespace

TEST(ExecutablePath, NamesThisTestProgram)
{
    const std::string path = platform::ExecutablePath();
    // Stops the test here, since front() of an empty string is undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_tests");
}

TEST(FolderExists, IsTrueForFoldersOnly)
{
    TempFolder folder;
    WriteBytes(folder / "file", "x");
    ASSERT_EQ(::symlink(folder.path().c_str(), (folder / "link").c_str()), 0);
    const struct {
        std::string path;
        bool want;
    } cases[] = {
        {folder.path(), true},
        {folder.path() + "/", true},
        {folder / "link", true},
        {folder / "file", false},
        {folder / "missing", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::FolderExists(c.path), c.want);
    }
}

TEST(SetCurrentFolder, ChangesTheFolderOrReportsFailure)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    // The current folder belongs to the whole process, so it is kept here and put back at the end.
    const std::string before = CurrentFolder();

    EXPECT_FALSE(platform::SetCurrentFolder(folder / "missing"));
    EXPECT_FALSE(platform::SetCurrentFolder(""));
    EXPECT_EQ(CurrentFolder(), before);

    ASSERT_TRUE(platform::SetCurrentFolder(folder / "sub"));
    // getcwd gives a path free of links, so the expected one is resolved too, in case the
    // temporary folder lies behind a link; realpath allocates the result, hence the free.
    char* real = ::realpath((folder / "sub").c_str(), nullptr);
    EXPECT_EQ(CurrentFolder(), std::string(real));
    std::free(real);
    ASSERT_TRUE(platform::SetCurrentFolder(before));
}
