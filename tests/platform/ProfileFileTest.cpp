#include "platform/FileError.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "../support/TempFolder.h"

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

TEST(ReadProfileString, FindsTheValueTheWayWindowsDoes)
{
    const std::string longValue(3000, 'v');
    const struct {
        std::string file;
        std::string_view section;
        std::string_view key;
        std::string want;
    } cases[] = {
        {"[Options]\r\nLanguage=Russian\r\n", "Options", "Language", "Russian"},
        // Sections and keys match without regard to case, blanks around
        // them and around the value are dropped.
        {"[OPTIONS]\r\nlanguage=Russian\r\n", "Options", "Language", "Russian"},
        {"  [ Options ]  \r\n  Chars Per Line  =  60  \r\n", "options", "CHARS PER LINE", "60"},
        {"[Options]\r\n\tLanguage\t=\tRussian\t\r\n", "Options", "Language", "Russian"},
        // One pair of enclosing quotes goes, keeping the blanks inside.
        {"[Interface]\r\nK=\" Folders: \"\r\n", "Interface", "K", " Folders: "},
        {"[Interface]\r\nK=' Folders: '\r\n", "Interface", "K", " Folders: "},
        {"[Interface]\r\nK=\"\"\"\r\n", "Interface", "K", "\""},
        {"[Interface]\r\nK=\"a'\r\n", "Interface", "K", "\"a'"},
        {"[Interface]\r\nK=\"\r\n", "Interface", "K", "\""},
        {"[Interface]\r\nK=a \"b\"\r\n", "Interface", "K", "a \"b\""},
        // A present key with nothing after '=' gives the empty text.
        {"[Configuration]\r\nResult Folder=\r\n", "Configuration", "Result Folder", ""},
        {"[Configuration]\r\nResult Folder=   \r\n", "Configuration", "Result Folder", ""},
        {"[Configuration]\r\nResult Folder=\"\"\r\n", "Configuration", "Result Folder", ""},
        // Only the key's own section counts, and the first matching line.
        {"[Other]\r\nLanguage=German\r\n[Options]\r\nLanguage=Russian\r\n", "Options", "Language",
         "Russian"},
        {"[Options]\r\nLanguage=Russian\r\nLanguage=German\r\n", "Options", "Language", "Russian"},
        // Of two sections with one name only the first counts.
        {"[Options]\r\n[Options]\r\nLanguage=Russian\r\n", "Options", "Language", "<default>"},
        {"[Options]\r\nA=1\r\n[x]\r\n[OPTIONS]\r\nLanguage=Russian\r\n", "Options", "Language",
         "<default>"},
        {"[Options]\r\nLanguage=German\r\n[Options]\r\nLanguage=Russian\r\n", "Options", "Language",
         "German"},
        // A header without its ']' still opens a section, named by the rest
        // of the line; what follows a ']' is not part of the name.
        {"[Options\r\nLanguage=Russian\r\n", "Options", "Language", "Russian"},
        {"[Other]\r\n[ Options \r\nLanguage=Russian\r\n", "Options", "Language", "Russian"},
        {"[Options\r\nLanguage=Russian\r\n", "Options\r", "Language", "<default>"},
        {"[Options] ; main\r\nLanguage=Russian\r\n", "Options", "Language", "Russian"},
        {"[Options]\r\n[Other\r\nLanguage=Russian\r\n", "Options", "Language", "<default>"},
        // The value runs to the end of the line, '=' and ';' included.
        {"[S]\r\nK=a=b ; c\r\n", "S", "K", "a=b ; c"},
        // Any line break ends a line, and so does the end of the file.
        {"[S]\rA=1\rK=2", "S", "K", "2"},
        {"[S]\nK=2\n", "S", "K", "2"},
        // Bytes of other code pages are taken as they are.
        {"[Interface]\r\nButtonConvert->Caption=\xD7\xAA\xBB\xBB\r\n", "Interface",
         "ButtonConvert->Caption", "\xD7\xAA\xBB\xBB"},
        // At most 2047 bytes of a value are taken, also inside quotes.
        {"[S]\r\nK=" + longValue + "\r\n", "S", "K", std::string(2047, 'v')},
        {"[S]\r\nK=\"" + longValue + "\"\r\n", "S", "K", std::string(2047, 'v')},
        {"[S]\r\nK=\"" + std::string(2047, 'v') + "\"\r\n", "S", "K", std::string(2047, 'v')},
        // Missing section or key, comments, keys before any section and
        // lines without '=' give the default.
        {"[Options]\r\nLanguage=Russian\r\n", "Options", "Chars Per Line", "<default>"},
        {"[Options]\r\nLanguage=Russian\r\n", "Configuration", "Language", "<default>"},
        {"Language=Russian\r\n[Options]\r\n", "Options", "Language", "<default>"},
        {"[Options]\r\n;Language=Russian\r\n", "Options", "Language", "<default>"},
        {"[Options]\r\nLanguage\r\n", "Options", "Language", "<default>"},
        {"", "Options", "Language", "<default>"},
    };
    TempFolder folder;
    const std::string path = folder / "Verdalo.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file.substr(0, 80)));
        WriteBytes(path, c.file);
        EXPECT_EQ(platform::ReadProfileString(path, c.section, c.key, "<default>"), c.want);
    }
}

// When nothing is found the default comes back without its trailing
// spaces; FindProfileString tells a missing key from any value.
TEST(ReadProfileString, GivesTheDefaultWithoutTrailingSpaces)
{
    TempFolder folder;
    const std::string path = folder / "Verdalo.ini";
    WriteBytes(path, "[Interface]\r\nEmpty=\r\nSpaced=\" x \"\r\n");
    const struct {
        std::string path;
        std::string_view key;
        std::string_view defaultValue;
        std::string want;
        std::optional<std::string> found;
    } cases[] = {
        {folder / "missing.ini", "Language", "English", "English", std::nullopt},
        {folder / "missing.ini", "Language", " Folders: ", " Folders:", std::nullopt},
        {folder.path(), "Language", "a b  \t  ", "a b  \t", std::nullopt},
        {path, "Missing", "   ", "", std::nullopt},
        {path, "Missing", "", "", std::nullopt},
        // A value found is never trimmed by the default's rule.
        {path, "Empty", "x ", "", ""},
        {path, "Spaced", "x ", " x ", " x "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <" + std::string(c.defaultValue) + ">");
        EXPECT_EQ(platform::ReadProfileString(c.path, "Interface", c.key, c.defaultValue), c.want);
        EXPECT_EQ(platform::FindProfileString(c.path, "Interface", c.key), c.found);
    }
}

TEST(WriteProfileString, ChangesOnlyTheLineOfTheKey)
{
    const struct {
        std::string before;
        std::string_view section;
        std::string_view key;
        std::string_view value;
        std::string after;
    } cases[] = {
        // A missing file gets the section and the key, with CR LF.
        {"", "Options", "Language", "English", "[Options]\r\nLanguage=English\r\n"},
        // An existing key is replaced in place, spelled as in the file;
        // every other line stays as it was, spacing, comments and blank
        // lines included.
        {"; settings\r\n[options]\r\n  language = Russian \r\n\r\n[Configuration]\r\nSource Folder=C:\\\r\n",
         "Options", "Language", "English",
         "; settings\r\n[options]\r\nlanguage=English\r\n\r\n[Configuration]\r\nSource Folder=C:\\\r\n"},
        {"[OPTIONS]\r\nCHARS PER LINE=60\r\n", "Options", "Chars Per Line", "75",
         "[OPTIONS]\r\nCHARS PER LINE=75\r\n"},
        // A missing key goes after the last entry of its section (a line
        // that is neither blank nor a comment), or right after the header.
        {"[Options]\r\nLanguage=English\r\n\r\n[Configuration]\r\n", "Options", "Chars Per Line",
         "75", "[Options]\r\nLanguage=English\r\nChars Per Line=75\r\n\r\n[Configuration]\r\n"},
        {"[Options]\r\n", "Options", "Chars Per Line", "75", "[Options]\r\nChars Per Line=75\r\n"},
        {"[Options]\r\nLanguage=English\r\n; the folders:\r\n[Configuration]\r\n", "Options",
         "Chars Per Line", "75",
         "[Options]\r\nLanguage=English\r\nChars Per Line=75\r\n; the folders:\r\n[Configuration]\r\n"},
        {"[Options]\r\n; none yet\r\n", "Options", "Language", "English",
         "[Options]\r\nLanguage=English\r\n; none yet\r\n"},
        {"[Options]\r\nstray line\r\n\r\n; end\r\n", "Options", "Language", "English",
         "[Options]\r\nstray line\r\nLanguage=English\r\n\r\n; end\r\n"},
        // Only the first of two sections with one name is written to.
        {"[Options]\r\nA=1\r\n[Options]\r\nLanguage=Russian\r\n", "Options", "Language", "English",
         "[Options]\r\nA=1\r\nLanguage=English\r\n[Options]\r\nLanguage=Russian\r\n"},
        // A header without its ']' is a section of its own.
        {"[Options\r\nA=1\r\n", "Options", "Language", "English",
         "[Options\r\nA=1\r\nLanguage=English\r\n"},
        // A missing section goes at the end.
        {"[Options]\r\nLanguage=English\r\n", "Configuration", "Source Folder", "/web/",
         "[Options]\r\nLanguage=English\r\n[Configuration]\r\nSource Folder=/web/\r\n"},
        // An empty value is written as "Key=".
        {"[Configuration]\r\nResult Folder=/out/\r\n", "Configuration", "Result Folder", "",
         "[Configuration]\r\nResult Folder=\r\n"},
        // New lines take the file's own line break, and every line written
        // ends with one, also as the file's last line.
        {"[Options]\nLanguage=English\n", "Options", "Chars Per Line", "-5",
         "[Options]\nLanguage=English\nChars Per Line=-5\n"},
        {"[Options]\nLanguage=English", "Options", "Chars Per Line", "80",
         "[Options]\nLanguage=English\nChars Per Line=80\n"},
        {"[Options]\nLanguage=English", "Options", "Language", "Russian",
         "[Options]\nLanguage=Russian\n"},
        {"[Options]", "Options", "Language", "Russian", "[Options]\r\nLanguage=Russian\r\n"},
        {"[Options]\r\nLanguage=English\r\n[Other]\r\nK=v", "Other", "K", "w",
         "[Options]\r\nLanguage=English\r\n[Other]\r\nK=w\r\n"},
        {"[Options]\rLanguage=English\r", "Other", "K", "v",
         "[Options]\rLanguage=English\r[Other]\rK=v\r"},
        {"; only a comment", "Options", "Language", "English",
         "; only a comment\r\n[Options]\r\nLanguage=English\r\n"},
        // The value is written as it is: no quotes added.
        {"[S]\r\nK=old\r\n", "S", "K", " \xD7\xAA ", "[S]\r\nK= \xD7\xAA \r\n"},
    };
    TempFolder folder;
    const std::string path = folder / "Verdalo.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        ::unlink(path.c_str());
        if (!c.before.empty())
            WriteBytes(path, c.before);
        platform::WriteProfileString(path, c.section, c.key, c.value);
        EXPECT_EQ(ReadBytes(path), c.after);
    }
}

// The four settings survive a write and a read.
TEST(WriteProfileString, WritesWhatTheReadGivesBack)
{
    TempFolder folder;
    const std::string path = folder / "Verdalo.ini";
    const struct {
        std::string_view section, key, value;
    } settings[] = {
        {"Options", "Language", "Russian"},
        {"Configuration", "Source Folder", "/srv/web/"},
        {"Configuration", "Result Folder", ""},
        {"Options", "Chars Per Line", "60"},
    };
    for (const auto& s : settings)
        platform::WriteProfileString(path, s.section, s.key, s.value);
    for (const auto& s : settings) {
        SCOPED_TRACE(std::string(s.key));
        EXPECT_EQ(platform::ReadProfileString(path, s.section, s.key, "missing"), s.value);
    }
    EXPECT_EQ(ReadBytes(path), "[Options]\r\nLanguage=Russian\r\nChars Per Line=60\r\n"
                               "[Configuration]\r\nSource Folder=/srv/web/\r\nResult Folder=\r\n");
}

// A line break in a value would end its line and let the rest set keys of
// its own; such entries are refused and the file stays as it was.
TEST(WriteProfileString, RefusesLineBreaks)
{
    TempFolder folder;
    const std::string path = folder / "Verdalo.ini";
    const std::string before = "[Configuration]\r\nSource Folder=/srv/\r\n";
    WriteBytes(path, before);
    const struct {
        std::string_view section, key, value;
    } cases[] = {
        {"Configuration", "Source Folder", "/tmp/x\n[Options]\nChars Per Line=1"},
        {"Configuration", "Source Folder", "/tmp/x\rLanguage=Evil"},
        {"Configuration", "New\nKey", "1"},
        {"Options]\r\n[Configuration", "Key", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(platform::FitsOnProfileLine(std::string(c.section) + std::string(c.key) + std::string(c.value)));
        EXPECT_THROW(platform::WriteProfileString(path, c.section, c.key, c.value), std::invalid_argument);
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(platform::FitsOnProfileLine("/tmp/with blanks\t and ; = [ ]"));
}

TEST(WriteProfileString, ReportsAFileThatCannotBeWritten)
{
    TempFolder folder;
    const std::string readOnly = folder / "readonly.ini";
    WriteBytes(readOnly, "[Options]\r\nLanguage=Russian\r\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder / "missing/Verdalo.ini",
         "Cannot create file " + folder / "missing/Verdalo.ini" + ": No such file or directory"},
        {readOnly, "Cannot create file " + readOnly + ": Permission denied"},
        {folder.path(), "Cannot open file " + folder.path() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            platform::WriteProfileString(c.path, "Options", "Language", "English");
            ADD_FAILURE() << "no FileError";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(ReadBytes(readOnly), "[Options]\r\nLanguage=Russian\r\n");
}
