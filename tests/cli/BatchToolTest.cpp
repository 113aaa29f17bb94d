// verdalo-batch, run as a program on fixture folders.
#include "../engine/EngineFixtures.h"
#include "engine/Converter.h"
#include "verdalo/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using engine_test::ReadBytes;
using engine_test::TempFolder;
using engine_test::TreeContents;
using engine_test::WriteBytes;

struct ToolResult {
    int exitCode = -1;
    std::string out, err;
};

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The names of the entries of `folder`, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the tool with `args` (already quoted where needed) in `cwd`, with
// standard input from the file `input`, after the shell command `before`.
ToolResult RunTool(const std::string& args, const std::string& cwd, const TempFolder& scratch,
                   const std::string& input = "/dev/null", const std::string& before = "")
{
    const std::string out = scratch / "tool.out", err = scratch / "tool.err";
    const std::string command = "cd " + Quote(cwd) + " && " + before + Quote(VERDALO_BATCH) + " " + args + " >" +
                                Quote(out) + " 2>" + Quote(err) + " <" + Quote(input);
    const int status = std::system(command.c_str());
    ToolResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadBytes(out);
    r.err = ReadBytes(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

void BuildSite(const std::string& root)
{
    WriteBytes(root + "/index.htm", "<nav><a href=/>Home</a></nav><p>Hello   <b>world</b></p>\r\nnext&nbsp;line<br>end<hr>"
                                    "<footer>Cookies</footer>");
    WriteBytes(root + "/page.htm", "first<li>one");
    WriteBytes(root + "/page.html", "second<li>two");
    WriteBytes(root + "/logo.gif", "GIF");
    WriteBytes(root + "/notes.txt", "Hello\r\n<b>bold</b>\r\n");
    WriteBytes(root + "/news/a.shtml", std::string(300, 'a') + "<br>" + std::string(200, 'b'));
    WriteBytes(root + "/news/old/b.txt", "b");
    WriteBytes(root + "/.hidden/c.htm", "c");
    WriteBytes(root + "/\xD0\xB4\xD0\xBE\xD0\xBC/d.htm", "d");
}

// ---------------------------------------------------------------------------
// The tool converts as the window does
// ---------------------------------------------------------------------------

// The same folder converted by the tool and by a window-like run of the
// engine gives the same files, byte for byte, in the same places.
TEST(BatchTool, WritesWhatARunOfTheWindowWrites)
{
    constexpr engine::Direction kToText = engine::Direction::HtmlToText;
    constexpr engine::Direction kToPage = engine::Direction::TextToHtml;
    struct {
        std::string args;
        engine::Direction direction;
        std::int32_t width;
        bool subfolders;
        std::string mask;
        bool readable = false;
        bool article = false;
        bool markdown = false;
        std::int32_t markdownWidth = 0;
    } cases[] = {
        {"", kToText, 75, true, platform::kHtmlMask},
        {"--width 20", kToText, 20, true, platform::kHtmlMask},
        {"--width=0x10 --no-subfolders", kToText, 16, false, platform::kHtmlMask},
        {"--width -3", kToText, -3, true, platform::kHtmlMask},
        {"--to-html", kToPage, 75, true, platform::kTextMask},
        {"--mask '*.html;*.txt'", kToText, 75, true, "*.html;*.txt"},
        {"--readable --width 30", kToText, 30, true, platform::kHtmlMask, true},
        {"--readable --to-html", kToPage, 75, true, platform::kTextMask, true},
        {"--jobs 2", kToText, 75, true, platform::kHtmlMask},
        {"--jobs 5 --to-html --mask '*.*'", kToPage, 75, true, "*.*"},
        {"--jobs 3 --readable --width 30", kToText, 30, true, platform::kHtmlMask, true},
        // --article implies --readable.
        {"--article --width 30", kToText, 30, true, platform::kHtmlMask, true, true},
        {"--jobs 3 --article --readable", kToText, 75, true, platform::kHtmlMask, true, true},
        {"--article --to-html", kToPage, 75, true, platform::kTextMask, true, true},
        // --markdown writes .md files, filled only at a --width asked for.
        {"--markdown", kToText, 75, true, platform::kHtmlMask, false, false, true},
        {"--jobs 3 --markdown --width 30", kToText, 30, true, platform::kHtmlMask, false, false, true, 30},
        {"--markdown --article", kToText, 75, true, platform::kHtmlMask, true, true, true},
        {"--to-html --markdown --jobs 2", kToPage, 75, true, platform::kTextMask, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TempFolder byTool, byEngine, scratch;
        BuildSite(byTool.path());
        BuildSite(byEngine.path());

        const ToolResult r = RunTool(c.args + " " + Quote(byTool.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0) << r.err;

        engine_test::KeepCurrentFolder keep;
        engine_test::FakeWindow window;
        window.mask = c.mask;
        window.direction = c.direction;
        window.subfolders = c.subfolders;
        window.readable = c.readable;
        window.article = c.article;
        window.charsPerLine = c.width;
        window.markdown = c.markdown;
        window.ShowFolder(byEngine.path());
        engine::Converter converter(window);
        converter.MarkdownWidth = c.markdownWidth;
        converter.BeginRun(byEngine.path());
        converter.ConvertFolders();

        const auto toolTree = TreeContents(byTool.path());
        EXPECT_EQ(toolTree, TreeContents(byEngine.path()));
        EXPECT_GT(toolTree.size(), 9u);
    }
}

// A Markdown note is read as its bytes, zero bytes and all, by the one-file
// pass as by the workers: every --jobs writes the same page.
TEST(BatchTool, AMarkdownNoteGivesOnePageWhateverTheJobs)
{
    std::string pages[2];
    for (int jobs = 1; jobs <= 2; ++jobs) {
        TempFolder site, scratch;
        WriteBytes(site / "note.txt", std::string("# Title\n\nbefore\0after *here*\n\nlast line\n", 40));
        const ToolResult r =
            RunTool("--to-html --markdown --jobs " + std::to_string(jobs) + " " + Quote(site.path()), scratch.path(),
                    scratch);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        pages[jobs - 1] = ReadBytes(site / "note.html");
    }
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_NE(pages[0].find("last line"), std::string::npos);
}

TEST(BatchTool, AcceptsAFolderRelativeToTheCurrentOne)
{
    TempFolder scratch;
    BuildSite(scratch / "site");
    const ToolResult r = RunTool("site", scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(scratch / "site/news/old/b.txt"), "b");
    EXPECT_EQ(ReadBytes(scratch / "site/\xD0\xB4\xD0\xBE\xD0\xBC/d.txt"), "d\r\n");
    EXPECT_FALSE(engine_test::Exists(scratch / "site/.hidden/c.txt"));
}

// The summary counts as the window's does (entries met by the scan) and
// adds what was written and skipped.
TEST(BatchTool, EndsWithASummary)
{
    TempFolder site, scratch;
    BuildSite(site.path());
    const ToolResult r = RunTool(Quote(site.path()), scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "10 files and 3 folders met; 4 files written, 0 skipped.\n");
}

// Two inputs of one folder that give one output count as one file written,
// folder after folder, with one job or several.
TEST(BatchTool, CountsASharedOutputOnce)
{
    for (const char* jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(jobs);
        TempFolder site, scratch;
        for (int k = 0; k < 40; ++k) {
            const std::string folder = "f" + std::to_string(k) + "/";
            WriteBytes(site / (folder + "a.htm"), "A");
            WriteBytes(site / (folder + "a.html"), "A again");
            WriteBytes(site / (folder + "b.htm"), "B");
        }
        const ToolResult r = RunTool("--jobs " + std::string(jobs) + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "120 files and 40 folders met; 80 files written, 0 skipped.\n");
        EXPECT_EQ(ReadBytes(site / "f39/a.txt"), "A again\r\n");
    }
}

// An output never replaces a listed input; the tool says so on stderr.
TEST(BatchTool, ReportsSkippedConversions)
{
    TempFolder site, scratch;
    WriteBytes(site / "a.htm", "A");
    WriteBytes(site / "a.txt", "keep");
    const ToolResult r = RunTool("--mask '*.*' --no-subfolders " + Quote(site.path()), scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Skipped a.htm: its output " + site.path() + "/a.txt would replace the listed input a.txt\n"
                     "Skipped a.txt: its output " + site.path() + "/a.txt would replace it\n"
                     "0 files and 0 folders met; 0 files written, 2 skipped.\n");
    EXPECT_EQ(ReadBytes(site / "a.txt"), "keep");
}

// ---------------------------------------------------------------------------
// Several files at a time
// ---------------------------------------------------------------------------

// A tree of many files, with outputs shared by two inputs and outputs that
// would replace listed inputs, comes out of every --jobs the same: the same
// files, the same reports in the same order, the same summary.
TEST(BatchTool, JobsGiveTheOutputOfOneJob)
{
    auto build = [](const std::string& root) {
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            const std::string folder = root + (i % 3 == 0 ? "" : "/sub" + std::to_string(i % 3));
            WriteBytes(folder + "/p" + n + ".htm", "htm " + n + std::string(static_cast<std::size_t>(i) * 50, 'x'));
            WriteBytes(folder + "/p" + n + ".html", "<p>html " + n);
            if (i % 7 == 0)
                WriteBytes(folder + "/p" + n + ".txt", "listed " + n);
        }
    };
    decltype(TreeContents("")) want;
    std::string wantErr;
    for (const std::string jobs : {"1", "2", "7"}) {
        SCOPED_TRACE("--jobs " + jobs);
        TempFolder site, scratch;
        build(site.path());
        const ToolResult r =
            RunTool("--jobs " + jobs + " --mask '*.htm;*.html;*.txt' " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string err = r.err;
        for (std::size_t p; (p = err.find(site.path())) != std::string::npos;)
            err.replace(p, site.path().size(), "%");
        auto tree = TreeContents(site.path());
        if (jobs == "1") {
            want = tree;
            wantErr = err;
            // The later input of a shared output wins; listed outputs are kept.
            EXPECT_EQ(ReadBytes(site / "sub1/p1.txt"), "\r\n\r\nhtml 1\r\n");
            EXPECT_EQ(ReadBytes(site / "p0.txt"), "listed 0");
            EXPECT_NE(err.find("Skipped p7.htm: its output %/sub1/p7.txt would replace the listed input p7.txt\n"
                               "Skipped p7.html: its output %/sub1/p7.txt would replace the listed input p7.txt\n"
                               "Skipped p7.txt: its output %/sub1/p7.txt would replace it\n"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(tree, want);
            EXPECT_EQ(err, wantErr);
        }
    }
}

// A file error with several jobs: the first error in listing order is
// reported, with the message and exit status of one job, and every file
// before it is written.
TEST(BatchTool, JobsReportTheFirstErrorInListingOrder)
{
    for (const std::string jobs : {"1", "2", "4"}) {
        SCOPED_TRACE("--jobs " + jobs);
        TempFolder site, scratch;
        // Many files after the errors: the workers may still begin a few
        // of them before the first error is seen, never all of them.
        for (int i = 0; i < 100; ++i)
            WriteBytes(site / ("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".htm"), "page");
        // f12 fails late (a large file), f13 at once.
        WriteBytes(site / "f12.htm", std::string(8 << 20, 'a'));
        for (const char* locked : {"f12.txt", "f13.txt", "f20.txt"}) {
            WriteBytes(site / locked, "locked");
            ::chmod((site / locked).c_str(), 0444);
        }
        const ToolResult r = RunTool("--jobs " + jobs + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                  "verdalo-batch: Cannot create file " + site.path() + "/f12.txt: Permission denied\n");
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(ReadBytes(site / ("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt")), "page\r\n");
        EXPECT_FALSE(engine_test::Exists(site / "f99.txt"));
    }
}

// ---------------------------------------------------------------------------
// Only newer inputs
// ---------------------------------------------------------------------------

// Sets the modification time of `path` to `seconds` after the epoch.
void SetModified(const std::string& path, long seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// --newer converts an input only when its output is missing or older than
// it (or than another input with the same output, so that the output is
// what a whole run gives); the rest are counted as up to date and listed
// in a dry run.
TEST(BatchTool, NewerConvertsOnlyWhatChanged)
{
    for (const std::string jobs : {"1", "3"}) {
        SCOPED_TRACE("--jobs " + jobs);
        TempFolder site, scratch;
        for (const char* name : {"same.htm", "changed.htm", "new.htm", "page.htm", "page.html", "sub/deep.htm"})
            WriteBytes(site / name, std::string("<p>") + name);
        ASSERT_EQ(RunTool(Quote(site.path()), scratch.path(), scratch).exitCode, 0);
        for (const char* name : {"same", "changed", "page", "sub/deep"}) {
            SetModified(site / (std::string(name) + ".txt"), 2000);
            WriteBytes(site / (std::string(name) + ".txt"), "old output");
            SetModified(site / (std::string(name) + ".txt"), 2000);
        }
        for (const char* name : {"same.htm", "changed.htm", "page.htm", "page.html", "sub/deep.htm"})
            SetModified(site / name, 1000);
        SetModified(site / "changed.htm", 3000);
        SetModified(site / "page.htm", 3000); // page.html is older, but shares the output
        std::filesystem::remove(site / "new.txt");

        const auto before = TreeContents(site.path());
        const ToolResult plan = RunTool("--newer --dry-run --jobs " + jobs + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(plan.exitCode, 0);
        EXPECT_EQ(plan.out, site.path() + "/changed.htm -> " + site.path() + "/changed.txt  [replaces existing file]\n" +
                                site.path() + "/new.htm -> " + site.path() + "/new.txt\n" +
                                site.path() + "/page.htm -> " + site.path() + "/page.txt  [replaces existing file]\n" +
                                site.path() + "/page.html -> " + site.path() + "/page.txt  [same output as " +
                                site.path() + "/page.htm]\n" +
                                "Skipped same.htm: its output " + site.path() + "/same.txt is up to date\n" +
                                "Skipped deep.htm: its output " + site.path() + "/sub/deep.txt is up to date\n");
        EXPECT_EQ(plan.err, "Dry run: 10 files and 1 folders met; 3 files would be written, 0 skipped, 2 up to date.\n");
        EXPECT_EQ(TreeContents(site.path()), before);

        const ToolResult r = RunTool("--newer --jobs " + jobs + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "10 files and 1 folders met; 3 files written, 0 skipped, 2 up to date.\n");
        EXPECT_EQ(ReadBytes(site / "same.txt"), "old output");
        EXPECT_EQ(ReadBytes(site / "sub/deep.txt"), "old output");
        EXPECT_EQ(ReadBytes(site / "changed.txt"), "\r\n\r\nchanged.htm\r\n");
        EXPECT_EQ(ReadBytes(site / "new.txt"), "\r\n\r\nnew.htm\r\n");
        EXPECT_EQ(ReadBytes(site / "page.txt"), "\r\n\r\npage.html\r\n");

        // Nothing changed since: nothing is written.
        const ToolResult again = RunTool("--newer --jobs " + jobs + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(again.err, "11 files and 1 folders met; 0 files written, 0 skipped, 6 up to date.\n");
    }
}

// An output that is itself a listed input is never up to date: it is kept,
// and reported as the listed input it is, however new it is.
TEST(BatchTool, NewerKeepsOutputsThatAreListedInputs)
{
    struct {
        std::string mask;
        std::vector<std::string> files;
        std::string skips;
    } cases[] = {
        {"*.*", {"a.htm", "a.txt"},
         "Skipped a.htm: its output %/a.txt would replace the listed input a.txt\n"
         "Skipped a.txt: its output %/a.txt would replace it\n"},
        {"*.txt", {"a.txt", "b.txt"},
         "Skipped a.txt: its output %/a.txt would replace it\n"
         "Skipped b.txt: its output %/b.txt would replace it\n"},
    };
    for (const auto& c : cases) {
        for (const std::string jobs : {"1", "2"}) {
            SCOPED_TRACE(c.mask + " --jobs " + jobs);
            TempFolder site, scratch;
            for (const std::string& name : c.files) {
                WriteBytes(site / name, "keep");
                SetModified(site / name, name.ends_with(".txt") ? 2000 : 1000);
            }
            const ToolResult r = RunTool("--newer --no-subfolders --mask '" + c.mask + "' --jobs " + jobs + " " +
                                             Quote(site.path()),
                                         scratch.path(), scratch);
            std::string skips = c.skips;
            for (std::size_t at = skips.find('%'); at != std::string::npos; at = skips.find('%'))
                skips.replace(at, 1, site.path());
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, skips + "0 files and 0 folders met; 0 files written, " + std::to_string(c.files.size()) +
                                 " skipped, 0 up to date.\n");
            for (const std::string& name : c.files)
                EXPECT_EQ(ReadBytes(site / name), "keep");
        }
    }
}

// A folder with enough files that the looks at their times are shared
// with a second thread: each decision must still pair the right times, for
// outputs of one input and outputs two inputs share alike, with outputs
// missing and outputs that are links.
TEST(BatchTool, NewerDecidesEachFileOfABigFolder)
{
    for (const bool pairs : {false, true}) {
        for (const std::string jobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(pairs ? "every fifth page with a partner, " : "") + "--jobs " + jobs);
            TempFolder site, scratch;
            const int pages = 90;
            auto page = [&](int i) { return "p" + std::to_string(i) + ".htm"; };
            auto partner = [&](int i) { return "p" + std::to_string(i) + ".html"; };
            auto output = [&](int i) { return "p" + std::to_string(i) + ".txt"; };
            auto hasPartner = [&](int i) { return pairs && i % 5 == 0; };
            auto missing = [](int i) { return i % 7 == 0; };
            auto link = [&](int i) { return i % 11 == 0 && !missing(i); };
            // Every third page is newer than its output, and every second
            // partner; one output in seven is missing, and one in eleven
            // is a link to its page.
            auto convert = [&](int i) { return i % 3 == 0 || missing(i) || (hasPartner(i) && i % 10 == 0); };
            int met = 0;
            for (int i = 0; i < pages; ++i) {
                WriteBytes(site / page(i), "<p>" + std::to_string(i));
                SetModified(site / page(i), i % 3 == 0 ? 3000 : 1000);
                ++met;
                if (hasPartner(i)) {
                    WriteBytes(site / partner(i), "<p>" + std::to_string(i) + " again");
                    SetModified(site / partner(i), i % 10 == 0 ? 3000 : 500);
                    ++met;
                }
                if (link(i)) {
                    ASSERT_EQ(::symlink(page(i).c_str(), (site / output(i)).c_str()), 0);
                    ++met;
                } else if (!missing(i)) {
                    WriteBytes(site / output(i), "old output");
                    SetModified(site / output(i), 2000);
                    ++met;
                }
            }
            const ToolResult r = RunTool("--newer --jobs " + jobs + " " + Quote(site.path()), scratch.path(), scratch);

            // The skips come in listing order: by name.
            std::vector<std::pair<std::string, int>> listed;
            for (int i = 0; i < pages; ++i) {
                listed.emplace_back(page(i), i);
                if (hasPartner(i))
                    listed.emplace_back(partner(i), i);
            }
            std::sort(listed.begin(), listed.end());
            std::string skips;
            int written = 0, skipped = 0, upToDate = 0;
            for (const auto& [name, i] : listed) {
                if (link(i)) {
                    skips += "Skipped " + name + ": its output " + site.path() + "/" + output(i) +
                             " is a symbolic link, not a regular file\n";
                    ++skipped;
                } else if (!convert(i)) {
                    ++upToDate;
                }
            }
            for (int i = 0; i < pages; ++i) {
                SCOPED_TRACE(i);
                if (link(i)) {
                    EXPECT_TRUE(std::filesystem::is_symlink(site / output(i)));
                    continue;
                }
                written += convert(i);
                // A shared output holds the later input in the list.
                const std::string text = hasPartner(i) ? std::to_string(i) + " again" : std::to_string(i);
                EXPECT_EQ(ReadBytes(site / output(i)), convert(i) ? "\r\n\r\n" + text + "\r\n" : "old output");
            }
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, skips + std::to_string(met) + " files and 0 folders met; " + std::to_string(written) +
                                 " files written, " + std::to_string(skipped) + " skipped, " + std::to_string(upToDate) +
                                 " up to date.\n");
        }
    }
}

// ---------------------------------------------------------------------------
// Dry run
// ---------------------------------------------------------------------------

TEST(BatchTool, DryRunListsThePlanAndWritesNothing)
{
    struct {
        std::string args;
        std::vector<std::pair<std::string, std::string>> files;
        std::string wantOut; // '%' stands for the folder
        std::string wantSummary;
    } cases[] = {
        {"",
         {{"page.htm", "1"}, {"page.html", "2"}, {"x.htm", "3"}, {"x.txt", "old"}},
         "%/page.htm -> %/page.txt\n"
         "%/page.html -> %/page.txt  [same output as %/page.htm]\n"
         "%/x.htm -> %/x.txt  [replaces existing file]\n",
         "Dry run: 4 files and 0 folders met; 2 files would be written, 0 skipped.\n"},
        {"--mask '*.*' --to-html",
         {{"a.txt", "1"}, {"a.html", "2"}, {"b.txt", "3"}},
         "Skipped a.html: its output %/a.html would replace it\n"
         "Skipped a.txt: its output %/a.html would replace the listed input a.html\n"
         "%/b.txt -> %/b.html\n",
         "Dry run: 3 files and 0 folders met; 1 files would be written, 2 skipped.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TempFolder site, scratch;
        for (const auto& [name, bytes] : c.files)
            WriteBytes(site / name, bytes);
        const auto before = TreeContents(site.path());
        const ToolResult r = RunTool("--dry-run " + c.args + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0);
        std::string want = c.wantOut;
        for (std::size_t p; (p = want.find('%')) != std::string::npos;)
            want.replace(p, 1, site.path());
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, c.wantSummary);
        EXPECT_EQ(TreeContents(site.path()), before);
    }
}

// Runs the tool as RunTool does, with stdout and stderr on a terminal (a
// pseudo-terminal of script(1)); gives the exit code and what the terminal
// received (in `out`, line ends as CR LF).
ToolResult RunToolOnTerminal(const std::string& args, const TempFolder& scratch)
{
    const std::string out = scratch / "terminal.out";
    const std::string command = "script -qec " + Quote(Quote(VERDALO_BATCH) + " " + args) + " /dev/null >" +
                                Quote(out) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ToolResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadBytes(out);
    std::filesystem::remove(out);
    return r;
}

// Names with control characters are shell-escaped as ls does on a
// terminal: always in the plan of a dry run, in reports only on a
// terminal. Other names are printed as they are.
TEST(BatchTool, EscapesControlCharactersOfNames)
{
    TempFolder site, scratch;
    WriteBytes(site / "a\nb.htm", "1");
    WriteBytes(site / "e\x1b[2Jx.htm", "2");
    WriteBytes(site / "plain \xD0\xB4.htm", "3");
    WriteBytes(site / "s\n.htm", "4");
    ASSERT_EQ(::symlink("elsewhere", (site / "s\n.txt").c_str()), 0);
    const std::string& f = site.path(); // holds no control character
    const std::string skip =
        "Skipped 's'$'\\n''.htm': its output '" + f + "/s'$'\\n''.txt' is a symbolic link, not a regular file";

    const ToolResult plan = RunTool("--dry-run " + Quote(f), scratch.path(), scratch);
    EXPECT_EQ(plan.exitCode, 0);
    EXPECT_EQ(plan.out, "'" + f + "/a'$'\\n''b.htm' -> '" + f + "/a'$'\\n''b.txt'\n"
                        "'" + f + "/e'$'\\033''[2Jx.htm' -> '" + f + "/e'$'\\033''[2Jx.txt'\n" +
                        f + "/plain \xD0\xB4.htm -> " + f + "/plain \xD0\xB4.txt\n" + skip + "\n");

    const ToolResult onTerminal = RunToolOnTerminal("--jobs 1 " + Quote(f), scratch);
    EXPECT_EQ(onTerminal.exitCode, 0);
    EXPECT_NE(onTerminal.out.find(skip + "\r\n"), std::string::npos) << onTerminal.out;
    EXPECT_EQ(onTerminal.out.find("\x1b[2J"), std::string::npos) << onTerminal.out;

    // Into a file or a pipe the report keeps the name as it is.
    const ToolResult r = RunTool("--jobs 1 " + Quote(f), scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Skipped s\n.htm: its output " + f + "/s\n.txt is a symbolic link, not a regular file\n"
                     "8 files and 0 folders met; 3 files written, 1 skipped.\n");
    EXPECT_EQ(ReadBytes(site / "e\x1b[2Jx.txt"), "2\r\n");
}

// A file error on a terminal names the file escaped.
TEST(BatchTool, EscapesTheNameInAFileErrorOnATerminal)
{
    TempFolder site, scratch;
    WriteBytes(site / "b\x1b.htm", "B");
    WriteBytes(site / "b\x1b.txt", "locked");
    ::chmod((site / "b\x1b.txt").c_str(), 0444);
    const ToolResult onTerminal = RunToolOnTerminal(Quote(site.path()), scratch);
    EXPECT_EQ(onTerminal.exitCode, 1);
    EXPECT_NE(onTerminal.out.find("verdalo-batch: Cannot create file '" + site.path() +
                                  "/b'$'\\033''.txt': Permission denied\r\n"),
              std::string::npos)
        << onTerminal.out;
}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

TEST(BatchTool, RejectsBadUsageWithExitCode2)
{
    TempFolder site, scratch;
    WriteBytes(site / "a.htm", "A");
    struct {
        std::string args, wantInMessage;
    } cases[] = {
        {"--width 7a " + Quote(site.path()), "--width: '7a' is not a whole number"},
        {"--width 99999999999 " + Quote(site.path()), "is not a whole number"},
        {"--width", "--width"},
        {Quote(site / "nowhere"), "folder does not exist: " + site / "nowhere"},
        {Quote(site / "a.htm"), "folder does not exist"},
        {"--bogus " + Quote(site.path()), "--bogus"},
        {"--jobs 0 " + Quote(site.path()), "--jobs: '0' is not a whole number from 1 to 256"},
        {"--jobs x " + Quote(site.path()), "--jobs: 'x'"},
        {"--max-size 1T " + Quote(site.path()), "--max-size: '1T' is not a size"},
        {"--max-size 99999999999G " + Quote(site.path()), "--max-size: '99999999999G'"},
        {"", "FOLDER is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = RunTool(c.args, scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.wantInMessage), std::string::npos) << r.err;
    }
    EXPECT_FALSE(engine_test::Exists(site / "a.txt"));
}

// A file that cannot be written ends the run with a message that names the
// file and the reason; one file at a time, no later file is begun.
TEST(BatchTool, ReportsAFileErrorAndStops)
{
    TempFolder site, scratch;
    WriteBytes(site / "a.htm", "A");
    WriteBytes(site / "b.htm", "B");
    WriteBytes(site / "c.htm", "C");
    WriteBytes(site / "b.txt", "locked");
    ::chmod((site / "b.txt").c_str(), 0444);
    const ToolResult r = RunTool("--jobs 1 " + Quote(site.path()), scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "verdalo-batch: Cannot create file " + site.path() + "/b.txt: Permission denied\n"
                     "4 files and 0 folders met; 1 files written, 0 skipped.\n");
    EXPECT_EQ(ReadBytes(site / "a.txt"), "A\r\n");
    EXPECT_FALSE(engine_test::Exists(site / "c.txt"));
}

// The libraries of readable text are loaded by readable text alone: with
// broken copies first in the loader's path, a plain run and the plain filter
// work as ever, and readable text is a file error naming the library.
TEST(BatchTool, OnlyReadableTextNeedsItsLibraries)
{
    const struct {
        std::vector<std::string> broken;
        std::string error;
    } cases[] = {
        {{"libxml2.so.2", "libuchardet.so.0"}, "verdalo-batch: Cannot load library libxml2.so.2: file too short\n"},
        {{"libuchardet.so.0"}, "verdalo-batch: Cannot load library libuchardet.so.0: file too short\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken.front());
        TempFolder site, libraries, scratch;
        for (const std::string& name : c.broken)
            WriteBytes(libraries / name, "");
        const std::string env = "LD_LIBRARY_PATH=" + Quote(libraries.path()) + " ";
        WriteBytes(site / "a.htm", "A<br>b");
        WriteBytes(scratch / "in.htm", "A<br>b");

        ToolResult r = RunTool(Quote(site.path()), scratch.path(), scratch, "/dev/null", env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadBytes(site / "a.txt"), "A\r\nb\r\n");
        r = RunTool("-", scratch.path(), scratch, scratch / "in.htm", env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "A\r\nb\r\n");

        for (const std::string jobs : {"1", "2"}) {
            r = RunTool("--readable --jobs " + jobs + " " + Quote(site.path()), scratch.path(), scratch,
                        "/dev/null", env);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, c.error + "2 files and 0 folders met; 0 files written, 0 skipped.\n");
        }
        r = RunTool("--readable -", scratch.path(), scratch, scratch / "in.htm", env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.out, "");
    }
}

// ---------------------------------------------------------------------------
// Filter: one document from standard input to standard output
// ---------------------------------------------------------------------------

// The filter writes the bytes a folder run writes into the output file of
// the same document.
TEST(BatchTool, FilterWritesWhatAFolderRunWrites)
{
    const std::string html = "<html><title>T</title><p>Hello   <b>world</b></p>\r\nnext&nbsp;line<br>" +
                             std::string(180, 'x') + " end<hr><ul><li>one<li>two</ul>\r\n";
    const std::string text = "Line one\r\n<b>two</b>\rthree\n\nfive";
    struct {
        std::string args;  // for both runs
        std::string filterArgs;
        std::string input; // the document
        std::string fileName; // its name in the folder run
        std::string extension; // of the output
    } cases[] = {
        {"", "", html, "page.htm", ".txt"},
        {"--width 20", "", html, "page.htm", ".txt"},
        {"--width 0", "", html, "page.htm", ".txt"},
        {"", "", "", "empty.htm", ".txt"},
        {"--to-html", "", text, "stdin.txt", ".html"},
        {"--to-html", "--name report.2008.txt", text, "report.2008.txt", ".html"},
        {"--to-html", "", "", "stdin.txt", ".html"},
        {"--readable --width 20", "", html, "page.htm", ".txt"},
        {"--article --width 20", "", html, "page.htm", ".txt"},
        {"--markdown", "", html, "page.htm", ".md"},
        {"--markdown --width 20", "", html, "page.htm", ".md"},
        {"--to-html --markdown", "", "# Note\r\n\r\n*one* <b>raw</b>\n", "stdin.txt", ".html"},
        {"--to-html --markdown --unsafe-html", "--name n.md", "# Note\n\n<b>raw</b>", "n.md", ".html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " " + c.filterArgs + " " + c.fileName);
        TempFolder site, scratch;
        WriteBytes(site / c.fileName, c.input);
        const std::string baseName = c.fileName.substr(0, c.fileName.rfind('.'));

        const ToolResult byFolder = RunTool(c.args + " --mask '*.*' " + Quote(site.path()), scratch.path(), scratch);
        ASSERT_EQ(byFolder.exitCode, 0) << byFolder.err;
        const std::string want = ReadBytes(site / (baseName + c.extension));

        const ToolResult byFilter =
            RunTool(c.args + " " + c.filterArgs + " -", scratch.path(), scratch, site / c.fileName);
        EXPECT_EQ(byFilter.exitCode, 0) << byFilter.err;
        EXPECT_EQ(byFilter.err, "");
        EXPECT_EQ(byFilter.out, want);
    }
}

TEST(BatchTool, FilterRejectsOptionsThatNeedAFolder)
{
    TempFolder site, scratch;
    struct {
        std::string args, wantInMessage;
    } cases[] = {
        {"--mask '*.x' -", "need a FOLDER"},
        {"--dry-run -", "need a FOLDER"},
        {"--no-subfolders -", "need a FOLDER"},
        {"--jobs 2 -", "need a FOLDER"},
        {"--name a.txt " + Quote(site.path()), "--name is for standard input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolResult r = RunTool(c.args, scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.wantInMessage), std::string::npos) << r.err;
    }
}

// ---------------------------------------------------------------------------
// Version, help and completion
// ---------------------------------------------------------------------------

TEST(BatchTool, PrintsItsVersion)
{
    TempFolder scratch;
    const ToolResult r = RunTool("--version", scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("verdalo-batch ") + VERDALO_VERSION + "\n");
}

// The bash completion offers exactly the long options that --help lists.
TEST(BatchTool, CompletionOffersEveryOptionOfTheHelp)
{
    TempFolder scratch;
    const ToolResult help = RunTool("--help", scratch.path(), scratch);
    ASSERT_EQ(help.exitCode, 0);
    std::set<std::string> inHelp;
    // Option lines start with two blanks, then "-x, --name" or "--name".
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0)
            continue;
        std::size_t at = 2;
        if (line.size() > 5 && line[2] == '-' && line[3] != '-' && line[4] == ',')
            at = 5;
        if (line.compare(at, 2, "--") != 0)
            continue;
        const std::size_t end = line.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_", at + 2);
        inHelp.insert(line.substr(at, end - at));
    }
    EXPECT_GT(inHelp.size(), 6u);

    std::ifstream file(VERDALO_BATCH_COMPLETION);
    std::stringstream script;
    script << file.rdbuf();
    std::set<std::string> inCompletion;
    const std::string text = script.str();
    const std::string opener = "compgen -W '";
    const std::size_t from = text.find(opener);
    ASSERT_NE(from, std::string::npos);
    const std::size_t wordsAt = from + opener.size();
    const std::size_t to = text.find('\'', wordsAt);
    ASSERT_NE(to, std::string::npos);
    std::istringstream words(text.substr(wordsAt, to - wordsAt));
    for (std::string w; words >> w;)
        if (w.rfind("--", 0) == 0)
            inCompletion.insert(w);
    EXPECT_EQ(inCompletion, inHelp);
}

// ---------------------------------------------------------------------------
// Hostile folders
// ---------------------------------------------------------------------------

// Output names taken by links (also a dangling one), a pipe, a device link,
// a folder and a device: each is left as it is, skipped with a line on
// stderr (on stdout in a dry run), and the run ends normally with the other
// files converted, with one job or several; nothing else is left behind.
TEST(BatchTool, LeavesOutputNamesThatAreNotRegularFilesAlone)
{
    for (const char* jobs : {"--jobs 1 ", "--jobs 2 "}) {
        SCOPED_TRACE(jobs);
        TempFolder site, elsewhere, scratch;
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
            WriteBytes(site / (std::string(name) + ".htm"), std::string("page ") + name);
        WriteBytes(elsewhere / "secret.conf", "secret");
        ASSERT_EQ(::symlink("a.htm", (site / "a.txt").c_str()), 0);
        ASSERT_EQ(::symlink((elsewhere / "secret.conf").c_str(), (site / "b.txt").c_str()), 0);
        ASSERT_EQ(::symlink("/dev/null", (site / "c.txt").c_str()), 0);
        ASSERT_EQ(::mkfifo((site / "d.txt").c_str(), 0644), 0);
        ASSERT_EQ(::mkdir((site / "e.txt").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("nowhere", (site / "f.txt").c_str()), 0);
        std::string skips = "Skipped a.htm: its output %/a.txt is a symbolic link, not a regular file\n"
                            "Skipped b.htm: its output %/b.txt is a symbolic link, not a regular file\n"
                            "Skipped c.htm: its output %/c.txt is a symbolic link, not a regular file\n"
                            "Skipped d.htm: its output %/d.txt is a named pipe, not a regular file\n"
                            "Skipped e.htm: its output %/e.txt is a directory, not a regular file\n"
                            "Skipped f.htm: its output %/f.txt is a symbolic link, not a regular file\n";
        // Only root may make a device node.
        const bool device = ::mknod((site / "g.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        if (device)
            skips += "Skipped g.htm: its output %/g.txt is a device, not a regular file\n";
        auto withFolder = [&](std::string text) {
            for (std::size_t p; (p = text.find('%')) != std::string::npos;)
                text.replace(p, 1, site.path());
            return text;
        };
        const auto namesBefore = Names(site.path());

        const ToolResult plan = RunTool(jobs + ("--dry-run " + Quote(site.path())), scratch.path(), scratch);
        EXPECT_EQ(plan.exitCode, 0);
        EXPECT_EQ(plan.out, withFolder(skips + (device ? "" : "%/g.htm -> %/g.txt\n") + "%/h.htm -> %/h.txt\n"));
        EXPECT_EQ(Names(site.path()), namesBefore);

        const ToolResult r = RunTool(jobs + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, withFolder(skips + (device ? "14 files and 1 folders met; 1 files written, 7 skipped.\n"
                                                    : "13 files and 1 folders met; 2 files written, 6 skipped.\n")));
        EXPECT_EQ(ReadBytes(site / "a.htm"), "page a");
        EXPECT_EQ(ReadBytes(elsewhere / "secret.conf"), "secret");
        EXPECT_EQ(ReadBytes(site / "h.txt"), "page h\r\n");
        auto namesAfter = namesBefore;
        namesAfter.push_back("h.txt");
        if (!device)
            namesAfter.push_back("g.txt");
        std::sort(namesAfter.begin(), namesAfter.end());
        EXPECT_EQ(Names(site.path()), namesAfter);
    }
}

// Outputs whose names are near the system's limit of 255 bytes are
// replaced on a second run like any other; the outputs replaced are gone
// when the run ends, with one job or several.
TEST(BatchTool, ReplacesOutputsWithLongNames)
{
    TempFolder site, scratch;
    const std::string base(240, 'n');
    WriteBytes(site / (base + ".htm"), "long");
    WriteBytes(site / "z.htm", "after");
    for (const char* jobs : {"1", "2", "1", "2"}) {
        SCOPED_TRACE(jobs);
        const ToolResult r = RunTool("--jobs " + std::string(jobs) + " " + Quote(site.path()), scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadBytes(site / (base + ".txt")), "long\r\n");
        EXPECT_EQ(ReadBytes(site / "z.txt"), "after\r\n");
        EXPECT_EQ(Names(site.path()), (std::vector<std::string>{base + ".htm", base + ".txt", "z.htm", "z.txt"}));
    }
}

// A run killed (kill -9) between writing a complete temporary file and
// renaming it leaves the old output whole and the new one complete in the
// temporary; the next run removes the leftover and converts as usual.
TEST(BatchTool, AKilledRunLosesNothingAndLeavesNothingBehind)
{
    TempFolder site, scratch;
    WriteBytes(site / "a.htm", "new text");
    WriteBytes(site / "a.txt", "old text");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("VERDALO_TEST_PAUSE_BEFORE_RENAME", "1", 1);
        ::freopen("/dev/null", "w", stderr);
        ::execl(VERDALO_BATCH, VERDALO_BATCH, site.path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(site.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "a.htm" && name != "a.txt")
            leftovers.push_back(name);
    }
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_LT(leftovers[0].size(), 40u);
    EXPECT_EQ(ReadBytes(site / leftovers[0]), "new text\r\n");
    EXPECT_EQ(ReadBytes(site / "a.txt"), "old text");

    const ToolResult r = RunTool(Quote(site.path()), scratch.path(), scratch);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(site / "a.txt"), "new text\r\n");
    EXPECT_FALSE(engine_test::Exists(site / leftovers[0]));
}

// A folder put in an output's place after the run looked at it, just before
// the new output takes the name, stays where it is, whole: the run fails on
// that file as it would have had the folder been there first, and leaves no
// temporary file behind.
TEST(BatchTool, AFolderThatTakesAnOutputsPlaceStaysThere)
{
    TempFolder site;
    WriteBytes(site / "a.htm", "new text");
    WriteBytes(site / "a.txt", "old text");

    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("VERDALO_TEST_PAUSE_BEFORE_RENAME", "1", 1);
        ::dup2(errors[1], STDERR_FILENO);
        ::close(errors[0]);
        ::execl(VERDALO_BATCH, VERDALO_BATCH, "--jobs", "1", site.path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(errors[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::filesystem::remove(site / "a.txt");
    std::filesystem::create_directory(site / "a.txt");
    WriteBytes(site / "a.txt/inside", "kept");
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(n));
    ::close(errors[0]);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(err.find("Cannot create file " + site.path() + "/a.txt: Is a directory"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(site / "a.txt/inside"), "kept");
    EXPECT_EQ(Names(site.path()), (std::vector<std::string>{"a.htm", "a.txt"}));
}

// An input over the size limit is skipped with the reason, unread, in the
// plan and in the run, with one job or several.
TEST(BatchTool, SkipsInputsOverTheSizeLimit)
{
    TempFolder site, scratch;
    WriteBytes(site / "big.htm", std::string(2000, 'x'));
    WriteBytes(site / "small.htm", "small");
    const std::string skip = "Skipped big.htm: it is 2000 bytes, over the size limit of 1024 bytes\n";
    const std::string where = Quote(site.path());

    const ToolResult plan = RunTool("--dry-run --max-size 1K " + where, scratch.path(), scratch);
    EXPECT_EQ(plan.exitCode, 0);
    EXPECT_EQ(plan.out, skip + site / "small.htm" + " -> " + site / "small.txt" + "\n");
    for (const char* jobs : {"--jobs 1 ", "--jobs 2 "}) {
        SCOPED_TRACE(jobs);
        std::filesystem::remove(site / "small.txt");
        const ToolResult r = RunTool(jobs + std::string("--max-size 1K ") + where, scratch.path(), scratch);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, skip + "2 files and 0 folders met; 1 files written, 1 skipped.\n");
        EXPECT_FALSE(engine_test::Exists(site / "big.txt"));
        EXPECT_EQ(ReadBytes(site / "small.txt"), "small\r\n");
    }
    // The default limit, 1 GiB, takes the page.
    std::filesystem::remove(site / "small.txt");
    const ToolResult r = RunTool("--jobs 1 " + where, scratch.path(), scratch);
    EXPECT_EQ(r.err, "2 files and 0 folders met; 2 files written, 0 skipped.\n");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Out of memory on a file is an error of that file, named with the reason,
// not an abort. (Sanitizers need more address space than the limit gives.)
TEST(BatchTool, RunningOutOfMemoryIsAFileError)
{
    TempFolder site, scratch;
    WriteBytes(site / "a.htm", "a");
    // 600 MB that take no room on disk, read under a 300 MB address space.
    ASSERT_EQ(::truncate((site / "a.htm").c_str(), off_t{600} << 20), 0);
    for (const char* jobs : {"--jobs 1 ", "--jobs 2 "}) {
        SCOPED_TRACE(jobs);
        const ToolResult r = RunTool("--max-size 1G " + std::string(jobs) + Quote(site.path()), scratch.path(),
                                     scratch, "/dev/null", "ulimit -v 300000 && ");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("verdalo-batch: Cannot convert file " + site / "a.htm" + ": Cannot allocate memory\n"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(engine_test::Exists(site / "a.txt"));
    }
}
#endif

// Runs the tool on `args` as a user without root's power to read every
// folder: as nobody (through setpriv) when the tests run as root (see
// HandOver), as ourselves otherwise.
ToolResult RunToolUnprivileged(const std::string& args, const TempFolder& scratch)
{
    if (::geteuid() != 0)
        return RunTool(args, scratch.path(), scratch);
    const std::string out = scratch / "tool.out", err = scratch / "tool.err";
    const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- " + Quote(VERDALO_BATCH) +
                                " " + args + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    ToolResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadBytes(out);
    r.err = ReadBytes(err);
    return r;
}

// Gives the tree at `root` to the user that RunToolUnprivileged runs as.
void HandOver(const std::string& root)
{
    if (::geteuid() == 0) {
        EXPECT_EQ(std::system(("chown -R nobody:nogroup " + Quote(root)).c_str()), 0);
    }
}

// A folder that cannot be read is named with the reason on stderr, the run
// goes on with the rest, the summary counts it and the tool ends with 1.
TEST(BatchTool, ReportsFoldersItCannotRead)
{
    struct {
        std::string label, args;
        std::string locked; // relative to the root; "" the root itself
        std::string wantErr; // '%' stands for the root
        std::vector<std::string> wantWritten;
    } cases[] = {
        {"a folder below the start", "", "locked",
         "verdalo-batch: Cannot read folder %/locked: Permission denied\n"
         "3 files and 1 folders met; 2 files written, 0 skipped; 1 folders could not be read.\n",
         {"a.txt", "later/c.txt"}},
        {"the start folder", "", "",
         "verdalo-batch: Cannot read folder %: Permission denied\n"
         "0 files and 0 folders met; 0 files written, 0 skipped; 1 folders could not be read.\n",
         {}},
        {"the start folder, no subfolders", "--no-subfolders ", "",
         "verdalo-batch: Cannot read folder %: Permission denied\n"
         "0 files and 0 folders met; 0 files written, 0 skipped; 1 folders could not be read.\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder holder, scratch;
        ASSERT_EQ(::chmod(holder.path().c_str(), 0755), 0);
        const std::string root = holder / "site";
        WriteBytes(root + "/a.htm", "a");
        WriteBytes(root + "/locked/b.htm", "b");
        WriteBytes(root + "/later/c.htm", "c");
        HandOver(root);
        const std::string locked = c.locked.empty() ? root : root + "/" + c.locked;
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        const ToolResult r = RunToolUnprivileged(c.args + Quote(root), scratch);
        ::chmod(locked.c_str(), 0755);
        std::string want = c.wantErr;
        for (std::size_t p; (p = want.find('%')) != std::string::npos;)
            want.replace(p, 1, root);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, want);
        for (const std::string& name : c.wantWritten)
            EXPECT_TRUE(engine_test::Exists(root + "/" + name)) << name;
        EXPECT_FALSE(engine_test::Exists(root + "/locked/b.txt"));
    }
}

} // namespace
