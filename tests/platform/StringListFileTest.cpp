#include "platform/FileError.h"
#include "platform/StringListFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempFolder.h"

using namespace std::string_literals;
using namespace std::string_view_literals;
using platform::FileError;
using platform::StringList;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

namespace {

// Asserts that `action` throws a FileError with exactly `message`.
template <typename Action>
void ExpectFileError(Action action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no FileError, expected: " << message;
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(LoadFromFile, SplitsTheBytesIntoLines)
{
    const struct {
        std::string_view bytes;
        StringList want;
    } cases[] = {
        // Lines end at CR LF, at a lone CR and at a lone LF, in any mix.
        {"one\r\ntwo\r\nthree", {"one", "two", "three"}},
        {"one\rtwo\rthree", {"one", "two", "three"}},
        {"one\ntwo\nthree", {"one", "two", "three"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        // LF CR is two breaks, not one.
        {"a\n\rb", {"a", "", "b"}},
        // A final line break adds no empty line; more breaks do.
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        // An empty file has no lines.
        {"", {}},
        // A zero byte ends what is read.
        {"ab\0cd\r\nef"sv, {"ab"}},
        {"ab\r\n\0cd"sv, {"ab"}},
        {"\0ab"sv, {}},
        // Blanks, tabs and high bytes are kept as they are.
        {" \tx \xD7\xAA\xFF\r\n", {" \tx \xD7\xAA\xFF"}},
    };
    TempFolder folder;
    const std::string path = folder / "in.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        WriteBytes(path, c.bytes);
        StringList list{"old line"};
        platform::LoadFromFile(list, path);
        EXPECT_EQ(list, c.want);
    }
}

TEST(LoadFromFile, ReadsALargeFileWhole)
{
    TempFolder folder;
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    WriteBytes(folder / "big.txt", bytes);
    StringList list;
    platform::LoadFromFile(list, folder / "big.txt");
    ASSERT_EQ(list.size(), 100000u);
    EXPECT_EQ(list.front(), "line 0");
    EXPECT_EQ(list[54321], "line 54321");
    EXPECT_EQ(list.back(), "line 99999");
}

// A file that cannot be opened raises "Cannot open file" with the system's
// reason, and the list keeps its lines.
TEST(LoadFromFile, ReportsAFileThatCannotBeOpened)
{
    TempFolder folder;
    WriteBytes(folder / "plain", "x");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder / "missing.htm", "No such file or directory"},
        {folder.path(), "Is a directory"},
        {folder / "plain/a.htm", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StringList list{"kept"};
        try {
            platform::LoadFromFile(list, c.path);
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + c.path + ": " + c.reason);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.reason(), c.reason);
        }
        EXPECT_EQ(list, StringList{"kept"});
    }
}

// Every line is followed by CR LF, the last one included; the bytes of the
// lines are written as they stand.
TEST(SaveToFile, WritesEveryLineFollowedByCrLf)
{
    const struct {
        StringList lines;
        std::string_view want;
    } cases[] = {
        {{}, ""},
        {{"one"}, "one\r\n"},
        {{"one", "two"}, "one\r\ntwo\r\n"},
        {{"", ""}, "\r\n\r\n"},
        {{" \xD7\xAA\xBB\xBB ", "a\0b"s}, " \xD7\xAA\xBB\xBB \r\na\0b\r\n"sv},
    };
    TempFolder folder;
    const std::string path = folder / "out.txt";
    // An existing longer file is replaced, not overwritten in part.
    WriteBytes(path, std::string(1000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        platform::SaveToFile(c.lines, path);
        EXPECT_EQ(ReadBytes(path), std::string(c.want));
    }
}

TEST(SaveToFile, GivesBackWhatLoadReads)
{
    TempFolder folder;
    const StringList lines{"<html>", "", "  indented\tand tabbed  ", "\xC0\xFF", "last"};
    platform::SaveToFile(lines, folder / "page.txt");
    StringList loaded;
    platform::LoadFromFile(loaded, folder / "page.txt");
    EXPECT_EQ(loaded, lines);
}

// A replaced file keeps its permission bits; a new one gets 0666 less the
// umask.
TEST(SaveToFile, KeepsTheModeOfAReplacedFile)
{
    TempFolder folder;
    const std::string existing = folder / "existing.txt";
    WriteBytes(existing, "old");
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
    platform::SaveToFile({"new"}, existing);
    EXPECT_EQ(test_support::ModeBits(existing), 0640u);
    EXPECT_EQ(ReadBytes(existing), "new\r\n");

    const mode_t previous = ::umask(027);
    platform::SaveToFile({"new"}, folder / "fresh.txt");
    ::umask(previous);
    EXPECT_EQ(test_support::ModeBits(folder / "fresh.txt"), 0640u);
}

TEST(SaveToFile, NeverWritesThroughALink)
{
    TempFolder folder;
    WriteBytes(folder / "real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", (folder / "link.txt").c_str()), 0);
    ExpectFileError([&] { platform::SaveToFile({"new"}, folder / "link.txt"); },
                    "Cannot create file " + (folder / "link.txt") + ": Is a symbolic link");
    EXPECT_EQ(ReadBytes(folder / "real.txt"), "old");
    struct stat st {};
    ASSERT_EQ(::lstat((folder / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A file that cannot be created raises "Cannot create file" with the
// system's reason; nothing is left behind and an existing file is intact.
TEST(SaveToFile, ReportsAFileThatCannotBeCreated)
{
    TempFolder folder;
    WriteBytes(folder / "plain", "x");
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    WriteBytes(folder / "readonly.txt", "keep me");
    ASSERT_EQ(::chmod((folder / "readonly.txt").c_str(), 0444), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder / "missing/a.txt", "No such file or directory"},
        {folder / "plain/a.txt", "Not a directory"},
        {folder / "sub", "Is a directory"},
        // Read-only by its mode bits, also for root.
        {folder / "readonly.txt", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectFileError([&] { platform::SaveToFile({"line"}, c.path); },
                        "Cannot create file " + c.path + ": " + c.reason);
    }
    EXPECT_EQ(ReadBytes(folder / "readonly.txt"), "keep me");
    EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"plain", "readonly.txt", "sub"}));
}

// A write that fails half-way (here: the file size limit, as a full disk
// would) leaves the existing file as it was and no temporary file.
TEST(SaveToFile, NeverTruncatesTheTargetWhenTheWriteFails)
{
    TempFolder folder;
    const std::string path = folder / "page.txt";
    WriteBytes(path, "the old content\r\n");

    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    small.rlim_cur = 4096;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const StringList big(1000, std::string(100, 'y'));
    std::string message;
    try {
        platform::SaveToFile(big, path);
    } catch (const FileError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Cannot create file " + path + ": File too large");
    EXPECT_EQ(ReadBytes(path), "the old content\r\n");
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"page.txt"});
}
