#pragma once
// The window as the conversion engine sees it, in three roles: the
// settings a run reads (RunSettings), the folder texts and the file list
// (FileListView), and what a run reports (RunReports).
//
// The pass (Converter::ConvertFiles) and the folder walk
// (Converter::ConvertFolders) read the window's settings and write its
// progress only through these interfaces, at the moment they need each
// value, so a change the user makes during a run takes effect from its next
// read. The command-line tool and the tests implement WindowPort, all three
// at once. Every call may come from the worker thread.
#include "engine/PassTerms.h"
#include "platform/StringList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The folder texts and the file list.
class FileListView {
public:
    // The file list: how many names it shows, and name `index` (counted
    // from 0; nullopt when the list no longer has that many names).
    virtual std::int32_t FileListCount() = 0;
    virtual std::optional<std::string> FileListName(std::int32_t index) = 0;
    // True when the file list shows exactly `name` (byte equality).
    virtual bool FileListHolds(const std::string& name) = 0;

    // The two folder texts.
    virtual std::string SourceFolderText() = 0;
    virtual std::string ResultFolderText() = 0;

    // The walk enters `folder`: both folder texts become `folder` (in a run
    // into another tree, Converter::IntoFolder, only the source-folder
    // text: the window keeps its result-folder text for such a run). When that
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
protected:
    ~FileListView() = default;
};

// The settings a run reads, each when it needs it.
class RunSettings {
public:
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
    // Whether the Markdown choice of the direction selected now is on: HTML
    // to text then writes the page's Markdown into ".md" files (on the
    // readable mode's parse, with its article choice), and text to HTML
    // reads each text as a Markdown note (MarkdownPage.h). Off as the
    // window is built.
    virtual bool Markdown() { return false; }
    // The progress bar's maximum (100 as the window is built).
    virtual std::int32_t ProgressMaximum() = 0;
    // The window's caption, for the page's generator line.
    virtual std::string WindowCaption() = 0;
    // True once a stop of the run has been asked for.
    virtual bool StopRequested() = 0;

protected:
    ~RunSettings() = default;
};

// What a run shows and reports.
class RunReports {
public:
    // Status bar text (bytes of the active code page) and progress position.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressPosition(std::int32_t position) = 0;

    // A conversion was skipped to keep an input file (see DescribeSkip).
    virtual void ReportSkipped(const SkippedConversion& skipped) = 0;

    // The walk could not read `folder` (its entries were not searched and
    // its files not converted) for `reason`, the system's text; the run
    // goes on. See DescribeUnreadableFolder.
    virtual void ReportUnreadableFolder(const std::string& folder, const std::string& reason) = 0;

protected:
    ~RunReports() = default;
};

// The whole window, as its owner hands it to the engine.
class WindowPort : public FileListView, public RunSettings, public RunReports {
public:
    virtual ~WindowPort() = default;
};

// What a file list pointed at `folder` under `mask` shows: the names of the
// folder's plain files that match (platform::ListMatchingFiles), none when
// `folder` does not exist.
platform::StringList ListedFiles(const std::string& folder, const std::string& mask);

// "Cannot read folder <folder>: <reason>".
std::string DescribeUnreadableFolder(const std::string& folder, const std::string& reason);

} // namespace engine
