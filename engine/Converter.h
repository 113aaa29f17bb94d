#pragma once
// The conversion engine: the pass over one folder's file list, the folder
// walk of a run, and the run's and the file's state.
//
// A Converter belongs to the window (or the command-line tool); it reaches
// the window's controls only through WindowPort, and the files through a
// FileStore. ConvertFolders is the body of a run and runs on the worker
// thread; the owner prepares the run (BeginRun) before it starts the worker
// and reads the counters afterwards; the counters may be read during a run.
#include "engine/FileStore.h"
#include "engine/FileWorkers.h"
#include "engine/SideThread.h"
#include "engine/WindowPort.h"
#include "platform/DirSearch.h"
#include "platform/StringList.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// Whoever may take part in the looks of a big folder: Start offers `work`,
// which takes looks until none is left, and End returns once nobody runs
// it (it never began, or it has ended).
class LookShare {
public:
    virtual void Start(std::function<void()> work) = 0;
    virtual void End() = 0;

protected:
    ~LookShare() = default;
};

class Converter {
public:
    explicit Converter(WindowPort& window, FileStore& files = DiskFiles());
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // --- Run state (prepared by BeginRun, filled by the walk) ---
    std::string SourceRoot;              // the source-folder text at the start
    platform::StringList FolderList;     // folders to convert, SourceRoot first
    // FolderList's length, for a reader on another thread during a run.
    std::atomic<std::size_t> FolderListLength{0};
    std::atomic<std::int32_t> FolderCount{0}; // plain folders the scan appended
    std::atomic<std::int32_t> FileCount{0};   // other entries the scan met
    std::atomic<std::int32_t> UnreadableFolderCount{0}; // folders that could not be read
    float ListedFileCount = 0;           // names listed when the pass began
    std::string RuleLine;                // stands for "<hr>": ten '-'
    // Convert only the inputs that are newer than their output; the others
    // are skipped (SkipCause::UpToDate) without being read. Decided for all
    // files of a folder when its pass begins: an output is up to date when
    // it is a regular file no older than every listed input that gives it.
    // The window never sets it.
    bool OnlyNewer = false;
    // The scan runs on a thread of its own, and the pass begins each folder
    // as soon as the scan has listed it, rather than after the whole tree:
    // on a big tree the first files are converted at once. What the run
    // finds and reports is what a scan done first gives, in the same
    // order: the pass reports nothing (skips, folders it cannot read) until
    // the scan has ended. Needs an absolute SourceRoot, since the pass
    // changes the current folder; otherwise the scan is done first. The
    // window never sets it.
    bool ScanBesideThePass = false;
    // The scan keeps what it listed of each folder, and the pass enters a
    // folder with that list (WindowPort::EnterListedFolder) rather than
    // listing it again, when the folder shows no change since: the same
    // identity and times, and times older than the file system's clock
    // tick when the scan looked (platform::StampSettled). A folder with a
    // link among its entries is listed again. With OnlyNewer and a scan done
    // first, the side thread makes the folders' lists from the scan's
    // (WindowPort::ListFromNames) and decides their up-to-date outputs ahead
    // of the pass, which enters each with its list and decision while the
    // folder shows no change. The window never sets it.
    bool ListFoldersOnce = false;
    // Inputs larger than this (in bytes, when they are opened) are skipped
    // (SkipCause::InputRefused) without being read.
    std::uint64_t MaxFileSize = kDefaultMaxFileSize;

    // --- State of the file under way (the last file's values after a pass) ---
    std::string BaseName;
    std::string SourcePath;
    std::string OutputFolder;
    std::string OutputPath;
    // The lines of the input. The output of the defined HTML-to-text
    // conversion is WholeText cut at TextCuts (a list of strings would cost
    // some 30 bytes for each character of a page cut at width 1); that of a
    // readable one is ReadableOutput, its lines in one text. Either becomes
    // TextLines when the direction turns to make a page of it.
    platform::StringList TextLines;
    LineCuts TextCuts;
    LineText ReadableOutput;
    platform::StringList PageLines;
    std::string WholeText;
    std::string CurrentLine;
    std::int32_t LineLength = 0;
    std::int32_t LastMatchPos = 0;

    // Start of a run: counters to 0, RuleLine ten '-', FolderList holding
    // `sourceText` alone as SourceRoot.
    void BeginRun(const std::string& sourceText);

    // Converts the files of the file list, in its order, each into one output
    // file in the result folder, in the direction the window shows; reports
    // progress when the subfolder box is checked. Returns at once when a stop
    // is asked for (looked at before each file). platform::FileError from a
    // read or a write leaves it at once, uncaught.
    void ConvertFiles();

    // Appends the plain folders below `folder` to FolderList, depth first,
    // counting them in FolderCount and every other entry in FileCount. A
    // link to a folder is counted, never entered; a folder met a second way
    // is counted and neither appended nor entered again.
    void ScanFolder(const std::string& folder);

    // The body of a run: scans (subfolder box checked) and then converts the
    // folders of FolderList one after another. platform::FileError ends it;
    // so does running out of memory on a file, as a FileError naming it.
    // A folder that cannot be read (by the scan, or when its turn comes) is
    // reported once through the window and counted in UnreadableFolderCount,
    // and the run goes on; a folder that is gone when its turn comes gives
    // an empty file list, as before. Unless a FileError ended it, the run
    // ends by making sure its outputs are on the disk
    // (FileStore::SyncFolders), also after a stop.
    void ConvertFolders();

    // With workers, the pass only decides each file (names, skips) and hands
    // it to `workers`, which read, convert and write it; ConvertFolders waits
    // for them before it returns. The per-file fields then hold the names of
    // the last file decided, and no progress is shown. nullptr: the pass
    // converts each file itself.
    void UseWorkers(FileWorkers* workers);

private:
    struct FolderIdHash {
        std::size_t operator()(const platform::FolderId& id) const noexcept
        {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.ino) * 31u +
                                              static_cast<std::uint64_t>(id.dev));
        }
    };
    // A folder as the scan looks at it: its stamp, then its entries.
    struct FolderLook {
        std::optional<platform::FolderStamp> stamp;
        bool settled = false; // the stamp, when it was taken (platform::StampSettled)
        bool listed = false;
        int error = 0; // why it could not be listed
        std::vector<platform::DirEntry> entries;
    };
    // `folder` has no separator at its end; `judge` false: never settled.
    static FolderLook LookAtFolder(const std::string& folder, bool judge);
    // `index`: the folder's place in FolderList (kNotListed when it is not
    // there); `stamp`: its stamp taken before it is listed, when settled;
    // `looked`: the folder looked at ahead of the scan, if it was.
    void ScanBelow(const std::string& folder, std::unordered_set<platform::FolderId, FolderIdHash>& seen,
                   std::size_t index, const std::optional<platform::FolderStamp>& stamp,
                   FolderLook* looked = nullptr);
    static constexpr std::size_t kNotListed = static_cast<std::size_t>(-1);
    std::size_t AppendFolder(const std::string& folder);
    void ReportUnreadable(const std::string& folder, int error);
    // The pass's reports: each waits for a scan beside the pass to end.
    void ReportSkipped(const SkippedConversion& skipped);
    void ReportUnreadableByThePass(const std::string& folder, int error);

    // A scan beside the pass (ScanBesideThePass).
    class ScanBeside;
    // The folder at `index` of FolderList, once the scan has listed it;
    // false past the end of the list once the scan has ended.
    bool NextFolder(std::size_t index, std::string& folder);
    void AwaitScan();
    // On the scan's thread: the folders appended so far are listed; the
    // plain files of the one at `index`, if given, are kept for the pass.
    struct ScanListing {
        platform::FolderStamp stamp;
        std::vector<std::string> plainFiles;
    };
    void FolderListed(std::size_t index = kNotListed, std::optional<ScanListing> listing = std::nullopt);
    // `release` false: what it holds still counts in what the scan keeps,
    // until ReleaseScanListing.
    std::optional<ScanListing> TakeScanListing(std::size_t index, bool release = true);
    void ReleaseScanListing(const ScanListing& listing);
    std::string ListedFolder(std::size_t index); // FolderList[index], on any thread
    // Enters `folder` of FolderList, with `listing` if the scan kept one:
    // false when it cannot be read (reported).
    bool EnterFolderOfList(const std::string& folder, std::optional<ScanListing> listing);
    std::unordered_map<std::size_t, ScanListing> scanListings_; // by index in FolderList
    std::size_t scanListingBytes_ = 0;                           // what they hold, about
    std::mutex scanMutex_;
    std::condition_variable scanMoved_;
    bool scanRunning_ = false;        // a scan beside the pass has not ended
    std::size_t foldersListed_ = 0;   // entries of FolderList the scan has listed
    std::exception_ptr scanError_;    // what ended the scan beside the pass

    // Which files of a folder's list are skipped as up to date, decided
    // for the whole list when the folder's pass begins.
    class UpToDateFiles {
    public:
        // True when file `index` of the list, listed now as `name`, gives
        // an output found up to date. A name that is not the one decided
        // for `index` (the list changed) is judged by its output's name.
        bool Holds(std::size_t index, const std::string& name) const;
        bool Any() const { return any_; }

    private:
        friend class Converter;
        std::vector<std::string> names_;         // the list when decided
        std::vector<std::uint32_t> outputOf_;    // for each name, its output
        std::vector<std::uint8_t> outputFresh_;  // for each output: up to date
        bool any_ = false;
    };

    std::unordered_set<std::string> unreadable_; // folders reported this run
    std::vector<std::string> outputFolders_;     // folders written into this run
    void NoteOutputFolder();
    void HandFilesToWorkers(const UpToDateFiles& upToDate);
    UpToDateFiles UpToDateOutputs();
    // The decision for the list `inputs` of the folder `sourceText` (ending
    // with the separator), whose outputs (`extension`) go to `outputText`:
    // the whole of UpToDateOutputs but for reading the window. `share`: who
    // takes part in the looks of a big folder, nullptr for nobody.
    static UpToDateFiles DecideUpToDate(platform::StringList inputs, std::string_view extension,
                                        const std::string& sourceText, const std::string& outputText,
                                        LookShare* share);
    void ConvertFiles(const UpToDateFiles& upToDate);

    // A --newer walk whose scan is done first (OnlyNewer, ListFoldersOnce,
    // not ScanBesideThePass): from the scan on, the side thread prepares the
    // folders ahead of the pass, each from the list the scan kept of it. It
    // holds the side thread for the length of the walk.
    class LookAhead;
    struct PreparedFolder {
        std::optional<ScanListing> listing;      // what the scan kept, if anything
        std::optional<platform::StringList> list; // the file list made of it
        UpToDateFiles upToDate;                  // decided for `list`
        std::string sourceText, outputText;      // that the decision took
        Direction direction = Direction::HtmlToText;
    };
    // Enters `folder` with what was prepared for it, if the folder shows no
    // change since the scan and the window takes the list; `decided` is then
    // the decision made for it, if the window's folder texts and direction
    // are those it took. Otherwise as EnterFolderOfList.
    bool EnterPreparedFolder(const std::string& folder, PreparedFolder prepared,
                             std::optional<UpToDateFiles>& decided);
    LookAhead* lookAhead_ = nullptr; // during such a walk
    void WalkFolders();
    ReadLimits LimitsOfRun();
    bool ConvertFile(std::int32_t i, const UpToDateFiles& upToDate);
    bool SaveUnlessListedInput(const OutputLines& lines, const std::string& name,
                               const std::string& sourceFolder, std::string_view extension);

    WindowPort& window_;
    FileStore& files_;
    FileWorkers* workers_ = nullptr;
    std::unique_ptr<SideThread> side_; // made when a run first needs it
};

} // namespace engine
