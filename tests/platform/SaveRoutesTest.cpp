// A save brings its file into place in one of two ways: an unnamed file that
// gets the target's name once complete (where the system offers it), or a
// named temporary file renamed over the target. Each way must keep every
// promise of WriteFileAtomically; these tests run the saves both ways, and
// replace an existing file either way (Replacing).
#include "platform/FileError.h"
#include "platform/SaveRoute.h"
#include "platform/AtomicSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../support/TempFolder.h"

using platform::FileError;
using test_support::ModeBits;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

namespace {

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The message of the FileError that `action` throws; empty when none.
template <typename Action>
std::string ErrorOf(Action action)
{
    try {
        action();
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

// The parameters: whether the unnamed way may be tried first, and how an
// existing target is replaced.
class SaveRoutes : public testing::TestWithParam<std::tuple<bool, platform::Replacing>> {
protected:
    void SetUp() override { previous_ = platform::detail::AllowUnnamedSaves(std::get<0>(GetParam())); }
    void TearDown() override { platform::detail::AllowUnnamedSaves(previous_); }
    void Save(const std::string& path, std::string_view bytes)
    {
        platform::WriteFileAtomically(path, bytes, std::get<1>(GetParam()));
    }

    TempFolder folder_;

private:
    bool previous_ = true;
};

} // namespace

// A new file gets the bits the umask leaves; a replaced one keeps its own.
// Nothing but the targets is left in the folder.
TEST_P(SaveRoutes, PutsNewAndReplacedFilesInPlace)
{
    WriteBytes(folder_ / "existing.txt", std::string(1000, 'x'));
    ASSERT_EQ(::chmod((folder_ / "existing.txt").c_str(), 0604), 0);

    const mode_t previousMask = ::umask(027);
    Save(folder_ / "fresh.txt", "fresh");
    ::umask(previousMask);
    Save(folder_ / "existing.txt", "replaced");

    EXPECT_EQ(ReadBytes(folder_ / "fresh.txt"), "fresh");
    EXPECT_EQ(ModeBits(folder_ / "fresh.txt"), 0640u);
    EXPECT_EQ(ReadBytes(folder_ / "existing.txt"), "replaced");
    EXPECT_EQ(ModeBits(folder_ / "existing.txt"), 0604u);
    EXPECT_EQ(FolderNames(folder_.path()), (std::vector<std::string>{"existing.txt", "fresh.txt"}));
}

// A caller that removes the replaced file itself gets its name: a
// temporary one, holding the old content; nothing else is left.
TEST_P(SaveRoutes, GivesTheReplacedFileToACallerThatRemovesIt)
{
    const std::string path = folder_ / "page.txt";
    WriteBytes(path, "old");
    std::string replaced = "not set";
    platform::WriteFileAtomically(folder_ / "fresh.txt", "fresh", std::get<1>(GetParam()), &replaced);
    EXPECT_EQ(replaced, "");
    platform::WriteFileAtomically(path, "new", std::get<1>(GetParam()), &replaced);
    EXPECT_EQ(ReadBytes(path), "new");
    if (std::get<1>(GetParam()) == platform::Replacing::Durably || replaced.empty()) {
        EXPECT_EQ(FolderNames(folder_.path()), (std::vector<std::string>{"fresh.txt", "page.txt"}));
        return; // removed by the save (a rename, or a file system that cannot swap names)
    }
    EXPECT_EQ(ReadBytes(replaced), "old");
    EXPECT_TRUE(platform::IsTemporaryName(std::filesystem::path(replaced).filename().string()));
    ASSERT_EQ(::unlink(replaced.c_str()), 0);
    EXPECT_EQ(FolderNames(folder_.path()), (std::vector<std::string>{"fresh.txt", "page.txt"}));
}

// A target name taken by anything but a regular file is left exactly as it
// is: a link is not followed (nor replaced), a pipe is never opened (which
// would block), a device is never written. The refusal is a RefusedFile.
TEST_P(SaveRoutes, LeavesAnythingButARegularFileAlone)
{
    WriteBytes(folder_ / "real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", (folder_ / "link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.txt", (folder_ / "dangling.txt").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder_ / "null.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder_ / "fifo.txt").c_str(), 0644), 0);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"link.txt", "Is a symbolic link"},
        {"dangling.txt", "Is a symbolic link"},
        {"null.txt", "Is a symbolic link"},
        {"fifo.txt", "Is a named pipe"},
    };
    // Only root may make a device node.
    if (::mknod((folder_ / "device.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.emplace_back("device.txt", "Is a device");
    const auto before = FolderNames(folder_.path());
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string path = folder_ / name;
        bool refused = false;
        try {
            Save(path, "new");
        } catch (const platform::RefusedFile& e) {
            refused = true;
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + path + ": " + reason);
        }
        EXPECT_TRUE(refused);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
    EXPECT_EQ(ReadBytes(folder_ / "real.txt"), "old");
    EXPECT_EQ(FolderNames(folder_.path()), before);
}

// The temporary file's name has the same short length whatever the
// target's: a target whose name is as long as the system allows is
// replaced like any other.
TEST_P(SaveRoutes, ReplacesATargetWithTheLongestName)
{
    const std::string path = folder_ / std::string(255 - 4, 'n') + ".txt";
    WriteBytes(path, "old");
    Save(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
    Save(path, "newer");
    EXPECT_EQ(ReadBytes(path), "newer");
    EXPECT_EQ(FolderNames(folder_.path()).size(), 1u);
}

// What may not be replaced is refused with the reason the named way gives,
// whichever way the save began, and nothing is left behind.
TEST_P(SaveRoutes, RefusesWithTheSameReasons)
{
    WriteBytes(folder_ / "readonly.txt", "keep me");
    ASSERT_EQ(::chmod((folder_ / "readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((folder_ / "sub").c_str(), 0755), 0);
    WriteBytes(folder_ / "plain", "x");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        // Read-only by its mode bits, also for root.
        {folder_ / "readonly.txt", "Permission denied"},
        {folder_ / "sub", "Is a directory"},
        {folder_ / "missing/a.txt", "No such file or directory"},
        {folder_ / "plain/a.txt", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ErrorOf([&] { Save(c.path, "new"); }),
                  "Cannot create file " + c.path + ": " + c.reason);
    }
    EXPECT_EQ(ReadBytes(folder_ / "readonly.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "sub"));
    EXPECT_EQ(FolderNames(folder_.path()), (std::vector<std::string>{"plain", "readonly.txt", "sub"}));
}

// A write that fails half-way (the file size limit, as a full disk would)
// leaves an existing target as it was and creates no new one. A target that
// is not a regular file is refused all the same, whichever way the save
// goes: the refusal does not depend on the write.
TEST_P(SaveRoutes, AFailedWriteChangesNothing)
{
    const std::string existing = folder_ / "page.txt";
    WriteBytes(existing, "the old content");
    const std::string link = folder_ / "link.txt";
    ASSERT_EQ(::symlink("page.txt", link.c_str()), 0);

    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    small.rlim_cur = 4096;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(10000, 'y');
    const std::string replaceError = ErrorOf([&] { Save(existing, big); });
    const std::string createError = ErrorOf([&] { Save(folder_ / "new.txt", big); });
    std::string linkRefusal = "no refusal";
    try {
        Save(link, big);
    } catch (const platform::RefusedFile& e) {
        linkRefusal = e.what();
    } catch (const FileError& e) {
        linkRefusal = std::string("not a refusal: ") + e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(replaceError, "Cannot create file " + existing + ": File too large");
    EXPECT_EQ(createError, "Cannot create file " + (folder_ / "new.txt") + ": File too large");
    EXPECT_EQ(linkRefusal, "Cannot create file " + link + ": Is a symbolic link");
    EXPECT_EQ(ReadBytes(existing), "the old content");
    EXPECT_EQ(FolderNames(folder_.path()), (std::vector<std::string>{"link.txt", "page.txt"}));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SaveRoutes,
                         testing::Combine(testing::Bool(),
                                          testing::Values(platform::Replacing::Durably,
                                                          platform::Replacing::SyncedByCaller)),
                         [](const testing::TestParamInfo<SaveRoutes::ParamType>& info) {
                             return std::string(std::get<0>(info.param) ? "UnnamedFirst" : "NamedOnly") +
                                    (std::get<1>(info.param) == platform::Replacing::Durably ? "Durably"
                                                                                            : "SyncedByCaller");
                         });

// The leftovers of a save killed before its rename go at the next run; the
// temporaries of running processes, links and other names stay.
TEST(RemoveStaleTemporaries, RemovesOnlyTheLeftoversOfEndedProcesses)
{
    TempFolder folder;
    // A process id that no process has now: a child that has ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    char ended[9], self[9];
    std::snprintf(ended, sizeof ended, "%08x", static_cast<unsigned>(child));
    std::snprintf(self, sizeof self, "%08x", static_cast<unsigned>(::getpid()));

    const std::string stale = std::string(".verdalo-") + ended + "-00000003.tmp";
    const std::string running = std::string(".verdalo-") + self + "-00000000.tmp";
    const std::vector<std::string> kept = {
        running,
        std::string(".verdalo-") + ended + "-0000003.tmp",  // a digit short
        std::string(".verdalo-") + ended + "-0000000g.tmp", // not hexadecimal
        std::string("verdalo-") + ended + "-00000003.tmp",
        "page.txt",
    };
    EXPECT_TRUE(platform::IsTemporaryName(stale));
    EXPECT_TRUE(platform::IsTemporaryName(running));
    WriteBytes(folder / stale, "a complete output");
    for (const std::string& name : kept)
        WriteBytes(folder / name, "x");
    const std::string staleLink = std::string(".verdalo-") + ended + "-00000004.tmp";
    ASSERT_EQ(::symlink("page.txt", (folder / staleLink).c_str()), 0);

    EXPECT_EQ(platform::RemoveStaleTemporaries(folder.path()), 1);
    std::vector<std::string> want = kept;
    want.push_back(staleLink);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FolderNames(folder.path()), want);
    EXPECT_EQ(platform::RemoveStaleTemporaries(folder / "missing"), 0);
}
