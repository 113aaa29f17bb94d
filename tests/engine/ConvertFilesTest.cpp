// The conversion pass over one folder's file list.
#include "engine/Converter.h"

#include "EngineFixtures.h"
#include "engine/FileWorkers.h"
#include "engine/OutputLines.h"
#include "engine/Readable.h"
#include "platform/CodePage.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using engine_test::Exists;
using engine_test::FakeWindow;
using engine_test::ReadBytes;
using engine_test::TempFolder;
using engine_test::TreeContents;
using engine_test::WriteBytes;
using namespace std::string_literals;

constexpr engine::Direction kToText = engine::Direction::HtmlToText;
constexpr engine::Direction kToPage = engine::Direction::TextToHtml;

const std::string kStatus = " \xE8\xBD\xAC\xE6\x8D\xA2: "; // " Convert: " in UTF-8

// An article in a site's menu and footer, with entities and a list.
const std::string kArticlePage = "<title>T</title><nav><a href=/>Home</a> <a href=/news>News</a></nav>"
                                 "<article><h1>Heading</h1><p>if a&lt;b &amp; c, the text of the article.</p>\r\n"
                                 "<ul><li>one\r\ntwo</ul></article><footer>Share this page. Cookies.</footer>";

// A window pointed at `folder`, with a converter ready for one pass.
struct Pass {
    explicit Pass(const std::string& folder, const std::string& mask = platform::kHtmlMask,
                  engine::FileStore& files = engine::DiskFiles())
        : converter(window, files), store(files)
    {
        window.mask = mask;
        window.ShowFolder(folder);
        converter.BeginRun(folder);
    }
    // The pass over the list, then the end of the run, which removes the
    // outputs that the saves replaced.
    void Run()
    {
        converter.ListedFileCount = static_cast<float>(window.FileListCount());
        converter.ConvertFiles();
        store.EndRun();
    }
    FakeWindow window;
    engine::Converter converter;
    engine::FileStore& store;
};

// ---------------------------------------------------------------------------
// Progress and status
// ---------------------------------------------------------------------------

// With the subfolder box checked every file reports its name and the
// progress Max * i / n; with the box cleared nothing is reported.
TEST(ConvertFiles, ReportsProgressOnlyWithTheSubfolderBoxChecked)
{
    struct {
        bool subfolders;
        std::int32_t max;
        std::vector<std::string> wantStatus;
        std::vector<std::int32_t> wantProgress;
    } cases[] = {
        {true, 100, {kStatus + "a.htm", kStatus + "b.htm", kStatus + "c.htm"}, {0, 33, 66}},
        {true, 7, {kStatus + "a.htm", kStatus + "b.htm", kStatus + "c.htm"}, {0, 2, 4}},
        {false, 100, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subfolders);
        TempFolder dir;
        for (const char* name : {"a.htm", "b.htm", "c.htm"})
            WriteBytes(dir / name, "x");
        Pass pass(dir.path());
        pass.window.subfolders = c.subfolders;
        pass.window.progressMaximum = c.max;
        pass.Run();
        EXPECT_EQ(pass.window.statusTexts, c.wantStatus);
        EXPECT_EQ(pass.window.progress, c.wantProgress);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            EXPECT_EQ(ReadBytes(dir / name), "x\r\n") << name;
    }
}

// Readable text: the text's '&', '<' and '>' reach the page as entities;
// without it they go in as they are.
TEST(ConvertFiles, ReadableTextEscapesTheTextOfAPage)
{
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable);
        TempFolder dir;
        WriteBytes(dir / "a.txt", "if a<b and c>d & e\r\n<b>x</b>\r\n");
        Pass pass(dir.path(), platform::kTextMask);
        pass.window.direction = engine::Direction::TextToHtml;
        pass.window.readable = readable;
        pass.Run();
        const std::string page = ReadBytes(dir / "a.html");
        const std::string want = readable ? "<br>if a&lt;b and c&gt;d &amp; e\r\n<br>&lt;b&gt;x&lt;/b&gt;\r\n"
                                          : "<br>if a<b and c>d & e\r\n<br><b>x</b>\r\n";
        EXPECT_NE(page.find(want), std::string::npos) << page;
        EXPECT_NE(page.find("<TITLE>a</TITLE>"), std::string::npos);
    }
}

// The article box counts only with readable text, in HTML to text: there
// the pass and the workers alike write the readable text of the article;
// in every other case the files are those of a run with the box off.
TEST(ConvertFiles, ArticleOnlyCountsWithReadableTextToText)
{
    const std::string& page = kArticlePage;
    auto outputs = [&](engine::Direction direction, bool readable, bool article, int jobs) {
        TempFolder dir;
        WriteBytes(dir / "a.htm", page);
        Pass pass(dir.path());
        engine::FileWorkers workers(jobs, engine::DiskFiles(), {});
        if (jobs > 1)
            pass.converter.UseWorkers(&workers);
        pass.window.direction = direction;
        pass.window.readable = readable;
        pass.window.article = article;
        pass.window.charsPerLine = 30;
        pass.Run();
        if (jobs > 1)
            workers.Finish();
        return TreeContents(dir.path());
    };
    const engine::LineText article = engine::ReadableHtmlToText(page, 30, engine::PageScope::Article);
    for (const int jobs : {1, 3}) {
        for (const engine::Direction direction : {kToText, kToPage}) {
            for (const bool readable : {false, true}) {
                SCOPED_TRACE(std::to_string(jobs) + " jobs, direction " +
                             std::to_string(static_cast<int>(direction)) + ", readable " + std::to_string(readable));
                const auto withBox = outputs(direction, readable, true, jobs);
                if (direction == kToText && readable) {
                    EXPECT_EQ(withBox, (std::vector<std::pair<std::string, std::string>>{
                                           {"a.htm", page}, {"a.txt", engine::JoinedOutput(article)}}));
                } else {
                    EXPECT_EQ(withBox, outputs(direction, readable, false, jobs));
                }
            }
        }
    }
}

TEST(ConvertFiles, StatusTextIsInTheActiveCodePage)
{
    const platform::ScopedCodePage codePage(platform::CodePage::Cp936);
    TempFolder dir;
    WriteBytes(dir / "a.htm", "x");
    Pass pass(dir.path());
    pass.Run();
    EXPECT_EQ(pass.window.statusTexts, std::vector<std::string>{" \xD7\xAA\xBB\xBB: a.htm"});
}

TEST(ConvertFiles, AnEmptyListWritesAndReportsNothing)
{
    TempFolder dir;
    WriteBytes(dir / "a.txt", "x");
    Pass pass(dir.path());
    pass.Run();
    EXPECT_TRUE(pass.window.statusTexts.empty());
    EXPECT_TRUE(pass.window.progress.empty());
    EXPECT_EQ(engine_test::TreeContents(dir.path()).size(), 1u);
}

// ---------------------------------------------------------------------------
// Naming and content of the outputs
// ---------------------------------------------------------------------------

TEST(ConvertFiles, WritesEachOutputBesideItsInput)
{
    const std::string page = "<HTML>\r\n<HEAD>\r\n"
                             "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>\r\n"
                             "<TITLE>notes</TITLE>\r\n"
                             "<META name=\"keywords\" content=\"notes\">\r\n"
                             "<META name=\"description\" content=\"About notes\">\r\n"
                             "<META HTTP-EQUIV='pragma' CONTENT='no-cache'>\r\n"
                             "<META HTTP-EQUIV='cache-control' CONTENT='no-cache'>\r\n"
                             "<META HTTP-EQUIV='expires' CONTENT='0'>\r\n"
                             "<META NAME='robots' CONTENT='ALL,INDEX,FOLLOW'>\r\n"
                             "<META NAME='resource-type' CONTENT='document'>\r\n"
                             "<META NAME='revisit-after' CONTENT='7 days'>\r\n"
                             "<META name=\"generator\" content=\"Verdalo 1.2\">\r\n"
                             "</HEAD>\r\n"
                             "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#800080\">\r\n"
                             "\r\n<h2 align=center>notes</h2>\r\n\r\n"
                             "<br>Hello\r\n<br>\r\n\r\n</BODY>\r\n</HTML>\r\n";
    struct {
        std::string label;
        std::vector<std::pair<std::string, std::string>> inputs;
        std::string mask;
        engine::Direction direction;
        std::vector<std::pair<std::string, std::string>> want; // file -> content
    } cases[] = {
        {"the example page, width 10",
         {{"page.htm", "<p>Hello   <b>world</b></p>\r\nnext&nbsp;line<br>end"}},
         platform::kHtmlMask, kToText,
         {{"page.txt", "\r\n\r\nHello \r\nworldnextl\r\nine\r\nend\r\n"}}},
        {"an empty file gives one empty line", {{"e.htm", ""}}, platform::kHtmlMask, kToText, {{"e.txt", "\r\n"}}},
        {"line breaks of every kind go, a zero byte ends the text",
         {{"m.htm", "a\rb\nc\r\nd\n\re\0f<br>"s}}, platform::kHtmlMask, kToText, {{"m.txt", "abcde\r\n"}}},
        {"several dots", {{"report.2008.htm", "r"}}, platform::kHtmlMask, kToText, {{"report.2008.txt", "r\r\n"}}},
        {"no dot: the output is named .txt", {{"README", "r"}}, "*.*", kToText, {{".txt", "r\r\n"}}},
        {"non-ASCII UTF-8 name", {{"\xD0\xB4\xD0\xBE\xD0\xBC.htm", "d"}}, platform::kHtmlMask, kToText,
         {{"\xD0\xB4\xD0\xBE\xD0\xBC.txt", "d\r\n"}}},
        // page.htm and page.html share page.txt: the later in the list wins.
        {"shared output", {{"page.htm", "first"}, {"page.html", "second"}}, platform::kHtmlMask, kToText,
         {{"page.txt", "second\r\n"}}},
        {"text to HTML", {{"notes.txt", "Hello\r\n\r\n"}}, "*.txt", kToPage, {{"notes.html", page}}},
    };
    // The disk store reads bytes; a store that knows only lines gives the same.
    engine_test::TestStore lineStore(engine_test::TestStore::Backing::Disk, engine_test::TestStore::Reads::Lines);
    for (const auto& c : cases) {
        for (engine::FileStore* store : {&engine::DiskFiles(), static_cast<engine::FileStore*>(&lineStore)}) {
            SCOPED_TRACE(c.label + (store == &lineStore ? " (lines)" : " (bytes)"));
            TempFolder dir;
            for (const auto& [name, bytes] : c.inputs)
                WriteBytes(dir / name, bytes);
            Pass pass(dir.path(), c.mask, *store);
            pass.window.direction = c.direction;
            pass.window.charsPerLine = 10;
            pass.Run();
            for (const auto& [name, bytes] : c.want)
                EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
            EXPECT_EQ(engine_test::TreeContents(dir.path()).size(), c.inputs.size() + c.want.size());
        }
    }
}

// The source path always gets a separator; the output folder gets '/' only
// when the result text does not end with one; the result text decides
// where the outputs go.
TEST(ConvertFiles, BuildsThePathsFromTheFolderTexts)
{
    TempFolder dir;
    WriteBytes(dir / "in/a.htm", "a");
    std::filesystem::create_directory(dir / "out");
    struct {
        std::string source, result, wantSource, wantOutput;
    } cases[] = {
        {dir / "in", dir / "out", dir / "in/a.htm", dir / "out/a.txt"},
        {dir / "in/", dir / "out/", dir / "in//a.htm", dir / "out/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.result);
        Pass pass(c.source);
        pass.window.result = c.result;
        pass.Run();
        EXPECT_EQ(pass.converter.SourcePath, c.wantSource);
        EXPECT_EQ(pass.converter.OutputPath, c.wantOutput);
        EXPECT_EQ(ReadBytes(c.wantOutput), "a\r\n");
        std::filesystem::remove(c.wantOutput);
    }
}

// The pass counts against ListedFileCount, not against the list, and ends
// quietly when the list has become shorter.
TEST(ConvertFiles, CountsAgainstTheListedFileCount)
{
    struct {
        float listed;
        std::vector<std::string> want;
    } cases[] = {
        {2, {"a.txt", "b.txt"}},
        {5, {"a.txt", "b.txt", "c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        TempFolder dir;
        for (const char* name : {"a.htm", "b.htm", "c.htm"})
            WriteBytes(dir / name, "x");
        Pass pass(dir.path());
        pass.converter.ListedFileCount = c.listed;
        pass.converter.ConvertFiles();
        std::vector<std::string> written;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            if (Exists(dir / name))
                written.push_back(name);
        EXPECT_EQ(written, c.want);
    }
}

// The direction is read once for the text output and again for the page: a
// switch between the reads converts that file both ways or neither way.
// The direction read before the file is read (it decides only how the file
// is read) does not change what is written.
TEST(ConvertFiles, ReadsTheDirectionTwicePerFile)
{
    struct {
        std::vector<engine::Direction> reads;
        bool wantText, wantPage;
    } cases[] = {
        {{kToText, kToPage}, true, true},
        {{kToPage, kToText}, false, false},
        {{kToText, kToText}, true, false},
        {{kToPage, kToPage}, false, true},
        {{engine::Direction::None, engine::Direction::None}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> first; // the outputs with the first direction before
        for (const engine::Direction before : {kToText, kToPage, engine::Direction::None}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(before)) + ": " +
                         std::to_string(static_cast<int>(c.reads[0])) + "," +
                         std::to_string(static_cast<int>(c.reads[1])));
            TempFolder dir;
            WriteBytes(dir / "a.htm", "a<br>\r\nb\nc\0d"s);
            Pass pass(dir.path());
            std::size_t read = 0;
            pass.window.directionScript = [&] { return read++ == 0 ? before : c.reads.at(read - 2); };
            pass.Run();
            EXPECT_EQ(read, 3u);
            EXPECT_EQ(Exists(dir / "a.txt"), c.wantText);
            EXPECT_EQ(Exists(dir / "a.html"), c.wantPage);
            if (c.wantText && c.wantPage) { // the page is built from the text lines
                EXPECT_NE(ReadBytes(dir / "a.html").find("<br>a\r\nbc\r\n"), std::string::npos);
            } else if (c.wantPage) { // from the input's lines
                EXPECT_NE(ReadBytes(dir / "a.html").find("<br>a<br>\r\n<br>b\r\n<br>c\r\n"), std::string::npos);
            }
            if (c.wantText) {
                EXPECT_EQ(ReadBytes(dir / "a.txt"), "a\r\nbc\r\n");
            }
            if (first.empty())
                first = TreeContents(dir.path());
            else
                EXPECT_EQ(TreeContents(dir.path()), first);
        }
    }
}

// Readable text is made as the page is read when the settings ask for it
// as the read begins. Settings changed during the read are followed: the
// file gives what a pass started after the change gives.
TEST(ConvertFiles, FollowsSettingsChangedWhileAPageIsRead)
{
    const std::string& page = kArticlePage;
    // The outputs of a pass with fixed settings.
    auto outputs = [&](engine::Direction direction, bool readable, bool article) {
        TempFolder dir;
        WriteBytes(dir / "a.htm", page);
        Pass pass(dir.path());
        pass.window.direction = direction;
        pass.window.readable = readable;
        pass.window.article = article;
        pass.Run();
        return std::pair{Exists(dir / "a.txt") ? ReadBytes(dir / "a.txt") : "-",
                         Exists(dir / "a.html") ? ReadBytes(dir / "a.html") : "-"};
    };
    struct {
        std::string label;
        std::vector<bool> readableReads;
        std::vector<engine::Direction> directionReads; // empty: HTML to text throughout
        engine::Direction wantDirection;
        bool wantReadable;
        std::vector<bool> articleReads = {false};
        bool wantArticle = false;
    } cases[] = {
        {"readable, unchanged", {true, true}, {}, kToText, true},
        {"readable turned off during the read", {true, false}, {}, kToText, false},
        {"readable turned on during the read", {false, true}, {}, kToText, true},
        {"direction turned during the read", {true, true, true}, {kToText, kToPage, kToPage}, kToPage, true},
        {"direction turned during a plain read", {false}, {kToText, kToPage, kToPage}, kToPage, false},
        {"direction turned to text during the read", {false}, {kToPage, kToText, kToText}, kToText, false},
        {"article, unchanged", {true}, {}, kToText, true, {true}, true},
        {"article turned on during the read", {true}, {}, kToText, true, {false, true}, true},
        {"article turned off during the read", {true}, {}, kToText, true, {true, false}, false},
        {"readable and article turned on during a plain read", {false, true}, {}, kToText, true, {false, true}, true},
        {"readable turned off during an article read", {true, false}, {}, kToText, false, {true}, false},
        {"direction turned during an article read", {true}, {kToText, kToPage, kToPage}, kToPage, true, {true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        WriteBytes(dir / "a.htm", page);
        Pass pass(dir.path());
        std::size_t readableRead = 0, directionRead = 0, articleRead = 0;
        // The last value holds for any further read.
        pass.window.readableScript = [&] {
            return c.readableReads.at(std::min(readableRead++, c.readableReads.size() - 1));
        };
        pass.window.articleScript = [&] {
            return c.articleReads.at(std::min(articleRead++, c.articleReads.size() - 1));
        };
        if (!c.directionReads.empty())
            pass.window.directionScript = [&] {
                return c.directionReads.at(std::min(directionRead++, c.directionReads.size() - 1));
            };
        pass.Run();
        const auto want = outputs(c.wantDirection, c.wantReadable, c.wantArticle);
        EXPECT_EQ(Exists(dir / "a.txt") ? ReadBytes(dir / "a.txt") : "-", want.first);
        EXPECT_EQ(Exists(dir / "a.html") ? ReadBytes(dir / "a.html") : "-", want.second);
    }
}

// ---------------------------------------------------------------------------
// Inputs are never replaced
// ---------------------------------------------------------------------------

TEST(ConvertFiles, SkipsAnOutputThatWouldReplaceAListedInput)
{
    struct {
        std::string label;
        std::vector<std::string> inputs;
        std::string mask;
        engine::Direction direction;
        std::vector<std::pair<std::string, std::string>> wantSkipped; // input -> listed input replaced
        std::vector<std::pair<std::string, std::string>> wantWritten; // output -> content
    } cases[] = {
        {"own input, HTML to text", {"notes.txt"}, "*.txt", kToText, {{"notes.txt", "notes.txt"}}, {}},
        {"own input, text to HTML", {"page.html"}, "*.html", kToPage, {{"page.html", "page.html"}}, {}},
        {"another listed input", {"page.htm", "page.html"}, "*.*", kToPage,
         {{"page.htm", "page.html"}, {"page.html", "page.html"}}, {}},
        {"an output of an unlisted name is written", {"a.htm", "a.txt"}, platform::kHtmlMask, kToText, {},
         {{"a.txt", "in:a.htm\r\n"}}},
        {"mixed", {"a.htm", "a.txt", "b.htm"}, "*.*", kToText,
         {{"a.htm", "a.txt"}, {"a.txt", "a.txt"}}, {{"b.txt", "in:b.htm\r\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        for (const auto& name : c.inputs)
            WriteBytes(dir / name, "in:" + name);
        Pass pass(dir.path(), c.mask);
        pass.window.direction = c.direction;
        pass.Run();

        std::vector<std::pair<std::string, std::string>> skipped;
        for (const auto& s : pass.window.skipped) {
            skipped.emplace_back(s.name, s.listedName);
            EXPECT_EQ(s.outputPath, pass.converter.OutputFolder + s.listedName);
        }
        EXPECT_EQ(skipped, c.wantSkipped);
        for (const auto& name : c.inputs) {
            const bool listed = std::find(pass.window.list.begin(), pass.window.list.end(), name) !=
                                pass.window.list.end();
            if (listed) {
                EXPECT_EQ(ReadBytes(dir / name), "in:" + name) << name;
            }
        }
        for (const auto& [name, bytes] : c.wantWritten)
            EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
        // A skipped file leaves the status bar to the skip report.
        EXPECT_EQ(pass.window.statusTexts.size(), pass.window.list.size() - c.wantSkipped.size());
        EXPECT_EQ(pass.window.progress.size(), pass.window.list.size());
    }
}

TEST(ConvertFiles, DescribesASkip)
{
    using engine::SkipCause;
    EXPECT_EQ(engine::DescribeSkip({"notes.txt", "/d/notes.txt", "notes.txt"}),
              "Skipped notes.txt: its output /d/notes.txt would replace it");
    EXPECT_EQ(engine::DescribeSkip({"page.htm", "/d/page.html", "page.html"}),
              "Skipped page.htm: its output /d/page.html would replace the listed input page.html");
    EXPECT_EQ(engine::DescribeSkip({"a.htm", "/d/a.txt", {}, SkipCause::OutputNotRegular, "Is a named pipe"}),
              "Skipped a.htm: its output /d/a.txt is a named pipe, not a regular file");
}

// An output name taken by anything but a regular file is never opened or
// written: a link (to an input, to a file outside the folder, to a device,
// or dangling), a pipe (opening it would wait for a reader for ever), a
// folder, a device. The conversion is skipped and reported; the rest goes
// on. Nothing is left behind, with one job or several.
TEST(ConvertFiles, SkipsAnOutputThatIsNotARegularFile)
{
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        TempFolder dir, elsewhere;
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
            WriteBytes(dir / (name + ".htm"s), "page "s + name);
        WriteBytes(elsewhere / "secret.conf", "secret");
        ASSERT_EQ(::symlink("a.htm", (dir / "a.txt").c_str()), 0);
        ASSERT_EQ(::symlink((elsewhere / "secret.conf").c_str(), (dir / "b.txt").c_str()), 0);
        ASSERT_EQ(::symlink("/dev/null", (dir / "c.txt").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (dir / "d.txt").c_str()), 0);
        ASSERT_EQ(::mkfifo((dir / "e.txt").c_str(), 0644), 0);
        ASSERT_EQ(::mkdir((dir / "f.txt").c_str(), 0755), 0);
        std::vector<std::pair<std::string, std::string>> want = {
            {"a.htm", "Is a symbolic link"}, {"b.htm", "Is a symbolic link"}, {"c.htm", "Is a symbolic link"},
            {"d.htm", "Is a symbolic link"}, {"e.htm", "Is a named pipe"},    {"f.htm", "Is a directory"},
        };
        // Only root may make a device node.
        const bool device = ::mknod((dir / "g.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        if (device)
            want.emplace_back("g.htm", "Is a device");
        auto wantFiles = TreeContents(dir.path());
        wantFiles.emplace_back("h.txt", "page h\r\n");
        if (!device)
            wantFiles.emplace_back("g.txt", "page g\r\n");
        std::sort(wantFiles.begin(), wantFiles.end());

        Pass pass(dir.path());
        engine::FileWorkers::Hooks hooks;
        hooks.reportSkipped = [&](const engine::SkippedConversion& s) { pass.window.ReportSkipped(s); };
        engine::FileWorkers workers(jobs, engine::DiskFiles(), hooks);
        if (jobs > 1)
            pass.converter.UseWorkers(&workers);
        pass.Run();
        if (jobs > 1)
            workers.Finish();

        std::vector<std::pair<std::string, std::string>> skipped;
        for (const auto& s : pass.window.skipped) {
            EXPECT_EQ(s.cause, engine::SkipCause::OutputNotRegular);
            EXPECT_EQ(s.outputPath, dir / (s.name.substr(0, 1) + ".txt"));
            skipped.emplace_back(s.name, s.reason);
        }
        EXPECT_EQ(skipped, want);
        EXPECT_EQ(TreeContents(dir.path()), wantFiles);
        EXPECT_EQ(ReadBytes(elsewhere / "secret.conf"), "secret");
        EXPECT_FALSE(Exists(dir / "nowhere"));
        EXPECT_EQ(::access((dir / "e.txt").c_str(), F_OK), 0);
    }
}

// A link laid down while the file is converted, just before it is saved, is
// refused by the save and reported the same way.
TEST(ConvertFiles, SkipsAnOutputThatBecameALinkBeforeTheSave)
{
    TempFolder dir;
    WriteBytes(dir / "a.htm", "page a");
    engine_test::TestStore store;
    store.beforeSave = [&](const std::string& path) { ASSERT_EQ(::symlink("a.htm", path.c_str()), 0); };
    Pass pass(dir.path(), platform::kHtmlMask, store);
    pass.Run();
    ASSERT_EQ(pass.window.skipped.size(), 1u);
    EXPECT_EQ(pass.window.skipped[0].reason, "Is a symbolic link");
    EXPECT_EQ(ReadBytes(dir / "a.htm"), "page a");
}

// ---------------------------------------------------------------------------
// Errors and stops
// ---------------------------------------------------------------------------

// A file that cannot be read or written ends the pass with the file error;
// the files after it are not converted.
TEST(ConvertFiles, AFileErrorEndsThePass)
{
    struct {
        std::string label;
        std::function<void(const TempFolder&)> spoil;
        std::string wantMessage;
    } cases[] = {
        {"input removed after listing",
         [](const TempFolder& d) { std::filesystem::remove(d / "b.htm"); },
         "Cannot open file %/b.htm: No such file or directory"},
        {"read-only output", [](const TempFolder& d) { WriteBytes(d / "b.txt", "old"); ::chmod((d / "b.txt").c_str(), 0444); },
         "Cannot create file %/b.txt: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder dir;
        for (const char* name : {"a.htm", "b.htm", "c.htm"})
            WriteBytes(dir / name, "x");
        engine_test::TestStore store;
        Pass pass(dir.path(), platform::kHtmlMask, store);
        store.beforeLoad = [&](const std::string& path) {
            if (engine_test::EndsWith(path, "/a.htm"))
                c.spoil(dir);
        };
        std::string message = c.wantMessage;
        message.replace(message.find('%'), 1, dir.path());
        try {
            pass.Run();
            ADD_FAILURE() << "no error";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_TRUE(Exists(dir / "a.txt"));
        EXPECT_FALSE(Exists(dir / "c.txt"));
        EXPECT_EQ(pass.window.statusTexts, std::vector<std::string>{kStatus + "a.htm"});
    }
}

// A stop asked for while a file is converted: that file is written whole,
// nothing is reported for it, and no further file is begun.
TEST(ConvertFiles, AStopFinishesTheFileUnderWay)
{
    TempFolder dir;
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        WriteBytes(dir / name, std::string(5000, 'x'));
    engine_test::TestStore store;
    Pass pass(dir.path(), platform::kHtmlMask, store);
    store.beforeLoad = [&](const std::string& path) {
        if (engine_test::EndsWith(path, "/b.htm"))
            pass.window.stop = true;
    };
    pass.Run();
    EXPECT_EQ(ReadBytes(dir / "b.txt").size(), 5000 + 5000 / 75 * 2 + 2);
    EXPECT_FALSE(Exists(dir / "c.txt"));
    EXPECT_EQ(store.Loaded().size(), 2u);
    EXPECT_EQ(pass.window.statusTexts, std::vector<std::string>{kStatus + "a.htm"});
    EXPECT_EQ(pass.window.progress, std::vector<std::int32_t>{0});
}

// The last file's state stays in the fields after the pass.
TEST(ConvertFiles, LeavesTheLastFilesStateInTheFields)
{
    TempFolder dir;
    WriteBytes(dir / "a.htm", "first");
    WriteBytes(dir / "b.htm", "x&nbsp;<b>y</b> z");
    Pass pass(dir.path());
    pass.window.charsPerLine = 2;
    pass.Run();
    const engine::Converter& c = pass.converter;
    EXPECT_EQ(c.BaseName, "b");
    EXPECT_EQ(c.SourcePath, dir / "b.htm");
    EXPECT_EQ(c.OutputFolder, dir.path() + "/");
    EXPECT_EQ(c.OutputPath, dir / "b.txt");
    EXPECT_EQ(c.WholeText, "xy z");
    EXPECT_EQ(c.TextCuts.Lines(c.WholeText), (platform::StringList{"xy", " z"}));
    EXPECT_EQ(c.CurrentLine, " z");
    EXPECT_EQ(c.LineLength, 2);
    EXPECT_EQ(c.LastMatchPos, 2);
}

} // namespace
