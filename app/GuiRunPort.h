#pragma once
// The engine's window (engine::WindowPort) for runs of the main window.
//
// Owns the mirror of every value the engine reads: the window's change
// handlers update it on the GUI thread, in the same step as the control
// changes, and the worker reads it under a lock, without waiting for the GUI
// thread. What the worker writes goes to the GUI thread through its
// PostedWrites. After a stop the worker reads a frozen copy of the mirror
// and nothing it posts is applied any more.
#include "app/PostedWrites.h"
#include "engine/WindowPort.h"
#include "platform/StringList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

// The names of a file list, shared by the mirror, the worker and the view.
using FileNames = std::shared_ptr<const platform::StringList>;

// The folder texts and the file list as the mirror holds them.
struct FolderView {
    std::string sourceText;
    std::string resultText;
    std::string listFolder; // the file list's folder: the last source folder that existed
    std::string mask;
    FileNames names;
    std::uint64_t namesVersion = 0; // changes with every new reading of the list
};

// The patterns of the status lines the port writes for a run, bytes of the
// active code page (see texts::Fill); the defined texts to begin with.
struct ReportTexts {
    ReportTexts();
    std::string convertedFile;      // before the name of a file written
    std::string skippedOwnInput;    // %1 input, %2 its output
    std::string skippedListedInput; // %1 input, %2 its output, %3 the listed input it would replace
    std::string skippedNotRegular;  // %1 input, %2 its output, %3 what is there ("is a symbolic link")
    std::string skippedInputNotRegular; // %1 input, %2 what it is ("is a named pipe")
    std::string skippedInputTooLarge;   // %1 input, %2 its size, %3 the size limit (bytes)
    std::string unreadableFolder;   // %1 folder, %2 the system's reason
};

class GuiRunPort final : public engine::WindowPort {
public:
    // Lives on the GUI thread; `view` must outlive it.
    explicit GuiRunPort(RunView& view);

    // --- GUI thread: the window's controls changed ---
    // The source-folder text. When it names a folder, the file list is
    // pointed at it and read again; otherwise the list is emptied and keeps
    // its folder.
    void SetSourceFolderText(const std::string& text);
    void SetResultFolderText(const std::string& text);
    // A new mask: the file list's folder is read again.
    void SetMask(const std::string& mask);
    // Reads the file list's folder again.
    void Reread();
    // The line width (the window's CharsPerLine). It is read for every few
    // characters a run lines up, so it is kept beside the mirror, without
    // the lock, and a stop does not freeze it: a stopped worker finishing
    // its file reads it as it stands.
    void SetCharsPerLine(std::int32_t width) { charsPerLine_.store(width, std::memory_order_relaxed); }
    void SetDirection(engine::Direction direction);
    void SetSubfolders(bool checked);
    void SetReadable(bool checked);
    void SetArticle(bool checked);
    void SetMarkdownOutput(bool checked);
    void SetMarkdownInput(bool checked);
    void SetProgressMaximum(std::int32_t maximum);
    void SetCaption(const std::string& caption);
    // The words of the status lines (the interface language changed).
    void SetReportTexts(const ReportTexts& texts);

    // What the window shows of the folders and the file list; any thread.
    FolderView Folders() const;

    // --- GUI thread: the run ---
    // A new run begins: what an earlier run posted is dropped from now on.
    // `intoTarget`: the run writes into the target folder's tree, and
    // entering a folder leaves the result-folder text as it is.
    void BeginRun(bool intoTarget = false);
    // Cuts the run off: the worker reads the window as it stands now, its
    // posted writes are dropped, StopRequested() is true. A second call
    // changes nothing.
    void CutOff();
    bool IsCutOff() const { return posted_.IsCutOff(); }
    // The conversions the run has skipped since it began, until it was cut off.
    std::int32_t SkippedCount() const;

    // --- Worker thread: the end of a run ---
    void PostCompleted();
    void PostFailed(const std::string& error);
    void PostEnded(); // the worker's last act

    // --- engine::WindowPort (worker thread) ---
    std::int32_t FileListCount() override;
    std::optional<std::string> FileListName(std::int32_t index) override;
    bool FileListHolds(const std::string& name) override;
    std::string SourceFolderText() override;
    std::string ResultFolderText() override;
    void EnterFolder(const std::string& folder) override;
    engine::Direction Direction() override;
    bool SubfoldersChecked() override;
    bool ReadableText() override;
    bool ArticleOnly() override;
    std::int32_t CharsPerLine() override { return charsPerLine_.load(std::memory_order_relaxed); }
    bool Markdown() override;
    std::int32_t ProgressMaximum() override;
    std::string WindowCaption() override;
    void SetStatusText(const std::string& text) override;
    void SetProgressPosition(std::int32_t position) override;
    bool StopRequested() override { return IsCutOff(); }
    void ReportSkipped(const engine::SkippedConversion& skipped) override;
    void ReportUnreadableFolder(const std::string& folder, const std::string& reason) override;

private:
    struct Mirror : FolderView {
        engine::Direction direction = engine::Direction::HtmlToText;
        bool subfolders = true;
        bool readable = false;
        bool article = false;
        bool markdownOutput = false; // of HTML to text
        bool markdownInput = false;  // of text to HTML
        std::int32_t progressMaximum = 100;
        std::string caption;
        ReportTexts report;
    };

    // The mirror the worker reads: the live one, or the frozen one after a stop.
    const Mirror& Current() const { return IsCutOff() ? frozen_ : mirror_; }
    // Sets the source text to `text` (and the result text, when given) and
    // reads the list for it, or reads the list's folder again (no `text`).
    // The listing runs outside the lock and is done again when the list
    // changed meanwhile. Caller holds no lock.
    void PointList(const std::optional<std::string>& text, const std::optional<std::string>& result, bool onWorker);
    // Reads the names on a thread of their own while the GUI thread repaints.
    FileNames ListWhileRepainting(const std::string& folder, const std::string& mask);

    PostedWrites posted_;

    // Cut-off and the writes a worker posts while it holds it change
    // together under this lock.
    mutable std::mutex mutex_;
    Mirror mirror_;
    Mirror frozen_;
    std::atomic<std::int32_t> charsPerLine_{75};
    std::int32_t skipped_ = 0;
    bool intoTarget_ = false; // of the run

    // Worker only: the names the current folder's pass converts.
    FileNames passNames_;
    std::unordered_set<std::string> passSet_;
    bool passSetBuilt_ = false;
};
