#pragma once
// The window as the conversion engine sees it.
//
// The pass (Converter::ConvertFiles) and the folder walk
// (Converter::ConvertFolders) read the window's settings and write its
// progress only through this interface, at the moment they need each value,
// so a change the user makes during a run takes effect from its next read.
// The command-line tool and the tests implement it directly. Every call may
// come from the worker thread.
#include "platform/StringList.h"
#include "verdalo/Version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The caption the window is built with, which the page's generator line
// quotes; a tool without a window uses it too, so its pages are the same.
inline constexpr std::string_view kWindowCaption = "Verdalo " VERDALO_VERSION;

// The direction of a conversion, as the window's radio group shows it.
enum class Direction {
    None,       // no item selected: nothing is converted
    HtmlToText, // "HTML -> Text"
    TextToHtml, // "Text -> HTML"
};

// Why the pass left a conversion out.
enum class SkipCause {
    ListedInput,      // the output would replace a listed input of the folder
    OutputNotRegular, // the output's name is taken by a link, folder, pipe or device
    UpToDate,         // only newer inputs are converted, and the output is not older
    InputRefused,     // the input is over the size limit, or not a regular file
};

// Why the pass left an input unread: it is not a regular file
// (`notRegular` says what it is, e.g. "Is a named pipe"), or, when that is
// empty, it is `size` bytes, over the size limit of `limit` bytes.
struct InputRefusal {
    std::string notRegular;
    std::uint64_t size = 0;
    std::uint64_t limit = 0;
};

// A conversion the pass left out, to keep a file that is there.
struct SkippedConversion {
    SkippedConversion(std::string name_, std::string outputPath_, std::string listedName_,
                      SkipCause cause_ = SkipCause::ListedInput, std::string reason_ = {})
        : name(std::move(name_)), outputPath(std::move(outputPath_)), listedName(std::move(listedName_)),
          cause(cause_), reason(std::move(reason_))
    {
    }
    std::string name;       // the listed input that was not converted
    std::string outputPath; // the output it would have written
    std::string listedName; // ListedInput: the listed input that output would replace (may be `name`)
    SkipCause cause = SkipCause::ListedInput;
    std::string reason;     // OutputNotRegular: what is there, e.g. "Is a symbolic link";
                            // InputRefused: why, e.g. "it is a named pipe, not a regular file"
    std::optional<InputRefusal> refusal; // InputRefused: the parts of `reason`, when the store gave them
};

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // The file list: how many names it shows, and name `index` (counted
    // from 0; nullopt when the list no longer has that many names).
    virtual std::int32_t FileListCount() = 0;
    virtual std::optional<std::string> FileListName(std::int32_t index) = 0;
    // True when the file list shows exactly `name` (byte equality).
    virtual bool FileListHolds(const std::string& name) = 0;

    // The two folder texts.
    virtual std::string SourceFolderText() = 0;
    virtual std::string ResultFolderText() = 0;

    // The walk enters `folder`: both folder texts become `folder`. When that
    // changes the source-folder text, the file list is pointed at the folder
    // and read again (ListedFiles), or emptied when the folder does not
    // exist; when the source-folder text already was `folder` (the run's
    // first folder) the list stays as it is shown.
    virtual void EnterFolder(const std::string& folder) = 0;
    // The same, with the folder's plain files as the walk has just listed
    // them (platform::PlainFilesOfWalk): a list that is read again is made
    // from these names (platform::MatchingFiles) rather than from another
    // listing. False, and nothing done, where the window lists the folder
    // itself: the walk then calls EnterFolder.
    virtual bool EnterListedFolder(const std::string& folder, const std::vector<std::string>& plainFiles)
    {
        (void)folder;
        (void)plainFiles;
        return false;
    }
    // The file list EnterListedFolder would make of a folder whose plain
    // files are `plainFiles`; nullopt where the window lists folders itself.
    // Called from a thread beside the walk, at any time during a run.
    virtual std::optional<platform::StringList> ListFromNames(const std::vector<std::string>& plainFiles)
    {
        (void)plainFiles;
        return std::nullopt;
    }
    // EnterListedFolder with the list already made (ListFromNames of the
    // folder's plain files). False, and nothing done, where the window does
    // not take a list or the source-folder text is `folder` already: the
    // walk then enters the folder another way.
    virtual bool EnterFolderWithList(const std::string& folder, platform::StringList list)
    {
        (void)folder;
        (void)list;
        return false;
    }

    // The direction selected now.
    virtual engine::Direction Direction() = 0;
    // Whether the subfolder box is checked.
    virtual bool SubfoldersChecked() = 0;
    // Whether readable text is asked for: HTML to text through a real HTML
    // parser (entities decoded, scripts and styles left out, paragraphs
    // kept, lines filled word by word), and text to HTML with the text's
    // '&', '<' and '>' written as entities. Off: the plain conversion.
    virtual bool ReadableText() = 0;
    // Whether readable text keeps only the page's article: its title and
    // main content, without the site's menus, footers, sidebars and
    // comments (PageScope::Article). It counts only with ReadableText on,
    // in HTML to text; a page made from text is the same either way.
    virtual bool ArticleOnly() = 0;
    // The line width in characters (the window's CharsPerLine). Plain HTML
    // to text reads it as it lines up the text, up to once per character
    // (WidthSource), so it must be cheap.
    virtual std::int32_t CharsPerLine() = 0;
    // The progress bar's maximum (100 as the window is built).
    virtual std::int32_t ProgressMaximum() = 0;
    // The window's caption, for the page's generator line.
    virtual std::string WindowCaption() = 0;

    // Status bar text (bytes of the active code page) and progress position.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressPosition(std::int32_t position) = 0;

    // True once a stop of the run has been asked for.
    virtual bool StopRequested() = 0;

    // A conversion was skipped to keep an input file (see DescribeSkip).
    virtual void ReportSkipped(const SkippedConversion& skipped) = 0;

    // The walk could not read `folder` (its entries were not searched and
    // its files not converted) for `reason`, the system's text; the run
    // goes on. See DescribeUnreadableFolder.
    virtual void ReportUnreadableFolder(const std::string& folder, const std::string& reason) = 0;
};

// What a file list pointed at `folder` under `mask` shows: the names of the
// folder's plain files that match (platform::ListMatchingFiles), none when
// `folder` does not exist.
platform::StringList ListedFiles(const std::string& folder, const std::string& mask);

// One line for the user about a skipped conversion, e.g.
// "Skipped page.htm: its output /w/page.txt would replace it" or
// "Skipped a.htm: its output /w/a.txt is a symbolic link, not a regular
// file" (plain ASCII around the names, which are passed on as they are).
std::string DescribeSkip(const SkippedConversion& skipped);

// "Cannot read folder <folder>: <reason>".
std::string DescribeUnreadableFolder(const std::string& folder, const std::string& reason);

} // namespace engine
