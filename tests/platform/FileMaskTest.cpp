#include "platform/FileMask.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempFolder.h"

using platform::StringList;
using test_support::TempFolder;
using test_support::WriteBytes;

TEST(MatchesMask, MatchesFileNamesTheWindowsWay)
{
    const struct {
        std::string_view name;
        std::string_view pattern;
        bool want;
    } cases[] = {
        // '*' takes any run of bytes, also none; the rest compares exactly.
        {"page.htm", "*.htm", true},
        {".htm", "*.htm", true},
        {"page.html", "*.htm", false},
        {"page.htm.bak", "*.htm", false},
        {"report.2008.htm", "*.htm", true},
        {"page.htm", "p*e*.h*m", true},
        {"htm", "*.htm", false},
        {"", "*", true},
        {"page.htm", "*", true},
        {"page.htm", "page.htm", true},
        {"page.htm", "page", false},
        // ASCII letters compare without regard to case, other bytes exactly.
        {"PAGE.HTM", "*.htm", true},
        {"page.htm", "*.HTM", true},
        {"\xD0\x90.htm", "\xD0\xB0.htm", false},
        {"\xD1\x81\xD1\x82\xD1\x80.htm", "*.htm", true},
        // '?' takes exactly one byte.
        {"a1.htm", "a?.htm", true},
        {"a.htm", "a?.htm", false},
        {"a12.htm", "a?.htm", false},
        // '[' is a byte like any other.
        {"[a].htm", "[a].htm", true},
        {"a.htm", "[a].htm", false},
        // "*.*" takes every name, also one without a dot; "x.*" takes x alone.
        {"README", "*.*", true},
        {"page.htm", "*.*", true},
        {".profile", "*.*", true},
        {"README", "README.*", true},
        {"README.md", "readme.*", true},
        {"READMEX", "README.*", false},
        // "*." takes the names without a dot.
        {"README", "*.", true},
        {"page.htm", "*.", false},
        // An empty pattern takes nothing.
        {"page.htm", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + std::string(c.pattern));
        EXPECT_EQ(platform::MatchesMask(c.name, c.pattern), c.want);
    }
}

class ListMatchingFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"b.htm", "A.html", "a.htm", "C.shtml", "d.shtm", "notes.txt",
                                 "README", "report.2008.htm", ".hidden.htm",
                                 "\xD1\x81\xD1\x82\xD1\x80.htm"})
            WriteBytes(folder_ / name, "x");
        ASSERT_EQ(::chmod((folder_ / "notes.txt").c_str(), 0444), 0);
        ASSERT_EQ(::mkdir((folder_ / "folder.htm").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo((folder_ / "pipe.htm").c_str(), 0644), 0);
        ASSERT_EQ(::symlink("b.htm", (folder_ / "link.htm").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere.htm", (folder_ / "dangling.htm").c_str()), 0);
        ASSERT_EQ(::symlink("folder.htm", (folder_ / "linkdir.htm").c_str()), 0);
    }

    TempFolder folder_;
};

// Plain files only (a link to one included, read-only ones too), sorted
// without regard to case; a file that two patterns find is listed twice.
TEST_F(ListMatchingFilesTest, ListsThePlainFilesThatMatchTheMask)
{
    const std::string cyrillic = "\xD1\x81\xD1\x82\xD1\x80.htm";
    const struct {
        std::string mask;
        StringList want;
    } cases[] = {
        {platform::kHtmlMask,
         {"a.htm", "A.html", "b.htm", "C.shtml", "d.shtm", "link.htm", "report.2008.htm", cyrillic}},
        {platform::kTextMask, {"notes.txt"}},
        {platform::kAllFilesMask,
         {"a.htm", "A.html", "b.htm", "C.shtml", "d.shtm", "link.htm", "notes.txt", "README",
          "report.2008.htm", cyrillic}},
        {"*.HTML", {"A.html"}},
        {"*.htm;a*", {"a.htm", "a.htm", "A.html", "b.htm", "link.htm", "report.2008.htm", cyrillic}},
        {"a.*; *.txt ;;", {"a.htm", "A.html", "notes.txt"}},
        {"*.", {"README"}},
        {"*.doc", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(platform::ListMatchingFiles(folder_.path(), c.mask), c.want);
    }
}

// Letters compare folded ('_' stands before 'b' though after 'B'), a name
// before the longer names it begins, and names equal but for case in byte
// order.
TEST(ListMatchingFiles, OrdersWithoutRegardToCaseThenByBytes)
{
    TempFolder folder;
    for (const char* name : {"ab.htm", "aB.htm", "a_", "Ab.htm", "ab", "AB.htm", "a.htm"})
        WriteBytes(folder / name, "x");
    EXPECT_EQ(platform::ListMatchingFiles(folder.path(), "*"),
              (StringList{"a.htm", "a_", "ab", "AB.htm", "Ab.htm", "aB.htm", "ab.htm"}));
}

TEST_F(ListMatchingFilesTest, AFolderThatCannotBeReadListsNothing)
{
    EXPECT_TRUE(platform::ListMatchingFiles(folder_ / "missing", "*.*").empty());
    EXPECT_TRUE(platform::ListMatchingFiles(folder_ / "b.htm", "*.*").empty());
}
