#pragma once
// A run of the conversion engine (the window's ConvertFolders): its walk
// over the folders of FolderList, each entered in turn and converted by
// the file pass. The parts it joins:
//   FolderScan  the scan below the source folder (FolderList, the counts),
//               done before the first folder is converted;
//   UpToDate    which outputs are up to date, when only newer inputs are
//               converted;
//   FilePass    each listed file of a folder decided once, then converted
//               here (ReadAndConvert) or by the workers (FileWorkers).
//
// A Converter belongs to the window (or the command-line tool); it reaches
// the window's controls only through WindowPort, and the files through a
// FileStore. ConvertFolders is the body of a run and runs on the worker
// thread; the owner prepares the run (BeginRun) before it starts the worker
// and reads the counters afterwards; the counters may be read during a run.
#include "engine/FilePass.h"
#include "engine/FileStore.h"
#include "engine/FileWorkers.h"
#include "engine/FolderScan.h"
#include "engine/WindowPort.h"

#include <cstdint>
#include <string>

namespace engine {

// How a run walks its folders. What it finds, converts and reports, and in
// which order, is the same every way.
enum class WalkMode {
    // The scan first; each folder is listed again as the walk enters it
    // (the window's walk).
    ScanFirst,
    // The scan first, keeping what it listed of each folder: the walk
    // enters a folder with that list (WindowPort::EnterListedFolder) while
    // the folder shows no change since, the same identity and times, times
    // older than the file system's clock tick when the scan looked
    // (platform::StampSettled), and no link among its entries.
    ScanFirstListingOnce,
};

// The run's state as the window's fields hold it: what the scan found
// (RunFolders) and the file under way (FileUnderWay), with the few settings
// the window does not show.
class Converter : public RunFolders, public FileUnderWay {
public:
    explicit Converter(WindowPort& window, FileStore& files = DiskFiles());
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    float ListedFileCount = 0; // names listed when the pass began
    std::string RuleLine;      // stands for "<hr>": ten '-'
    // Convert only the inputs that are newer than their output; the others
    // are skipped (SkipCause::UpToDate) without being read (UpToDate.h).
    // The window never sets it.
    bool OnlyNewer = false;
    // Markdown output (WindowPort::Markdown): paragraphs filled at this
    // width; 0, as the window has it, leaves them unfilled.
    std::int32_t MarkdownWidth = 0;
    // Markdown input: the notes' raw HTML and javascript: links are kept.
    bool UnsafeHtml = false;
    // The window walks ScanFirst.
    WalkMode Walk = WalkMode::ScanFirst;
    // Inputs larger than this (in bytes, when they are opened) are skipped
    // (SkipCause::InputRefused) without being read.
    std::uint64_t MaxFileSize = kDefaultMaxFileSize;

    // Empty, as the window has it: each output goes beside its input.
    // Otherwise the target folder of a run into another tree (OutputTree.h):
    // each folder's outputs go to its path relative to SourceRoot below
    // this folder, and the walk leaves the window's result-folder text as
    // it is (WindowPort::EnterFolder). Set before the run.
    std::string IntoFolder;

    // Start of a run: counters to 0, RuleLine ten '-', FolderList holding
    // `sourceText` alone as SourceRoot.
    void BeginRun(const std::string& sourceText);

    // Converts the files of the file list, in its order, each into one output
    // file in the result folder, in the direction the window shows; reports
    // progress when the subfolder box is checked. Returns at once when a stop
    // is asked for (looked at before each file). platform::FileError from a
    // read or a write leaves it at once, uncaught.
    void ConvertFiles();

    // The scan (FolderScan::Scan) below `folder`.
    void ScanFolder(const std::string& folder) { scan_.Scan(folder); }

    // The body of a run: scans (subfolder box checked) and then converts the
    // folders of FolderList one after another. platform::FileError ends it;
    // so does running out of memory on a file, as a FileError naming it.
    // A folder that cannot be read (by the scan, or when its turn comes) is
    // reported once through the window and counted in UnreadableFolderCount,
    // and the run goes on; a folder that is gone when its turn comes gives
    // an empty file list, as before. Unless a FileError ended it, the run
    // ends by making sure its outputs are on the disk
    // (FileStore::SyncFolders), also after a stop. A run into a tree that
    // overlaps the source tree (OutputTreeConflict) converts nothing:
    // platform::FileError("Cannot write into folder <IntoFolder>: <why>").
    void ConvertFolders();

    // With workers (FilePass::UseWorkers); ConvertFolders waits for them
    // before it returns. nullptr: the pass converts each file itself.
    void UseWorkers(FileWorkers* workers);

private:
    void WalkFolders();
    // Enters `folder` of FolderList, with `listing` if the scan kept one:
    // false when it cannot be read (reported).
    bool EnterFolder(const std::string& folder, std::optional<FolderScan::Listing> listing);

    WindowPort& window_;
    FileStore& files_;
    FileWorkers* workers_ = nullptr;
    FolderScan scan_;
    FilePass pass_;
};

} // namespace engine
