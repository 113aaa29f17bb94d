#pragma once
// The scan of a run (the window's ScanFolder): walks the tree below the
// run's source folder, depth first, appends its plain folders to FolderList
// and counts what it meets. It owns how it goes about it: the folders met
// before (a folder reached a second way is not entered again), and the
// listings it keeps for the pass and their budget. What it finds goes into
// the run's RunFolders; the folders it cannot read are reported through
// the window, once each per run. It runs on the run's worker thread, done
// before the first folder is converted.
#include "engine/WindowPort.h"
#include "platform/DirSearch.h"
#include "platform/StringList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// What a run's scan finds, as the window shows it: the run's folders, in
// the order they are converted, and the counts of its summary. The run owns
// it and prepares it (FolderScan::Begin); the counts may be read during a
// run, FolderList once the walk has ended (FolderListLength during it).
struct RunFolders {
    std::string SourceRoot;          // the source-folder text at the start
    platform::StringList FolderList; // folders to convert, SourceRoot first
    std::atomic<std::size_t> FolderListLength{0};
    std::atomic<std::int32_t> FolderCount{0};           // plain folders the scan appended
    std::atomic<std::int32_t> FileCount{0};             // other entries the scan met
    std::atomic<std::int32_t> UnreadableFolderCount{0}; // folders that could not be read
};

class FolderScan {
public:
    // What the scan listed of a folder, kept for the pass: its stamp taken
    // before it was listed, and its plain files (platform::PlainFilesOfWalk).
    struct Listing {
        platform::FolderStamp stamp;
        std::vector<std::string> plainFiles;
    };

    // `stop` is asked before each entry; `reports` takes the folders that
    // cannot be read.
    FolderScan(RunFolders& found, RunSettings& stop, RunReports& reports);

    // A new run from `root`: FolderList holds it alone, the counts are 0,
    // nothing is kept or reported yet.
    void Begin(const std::string& root);
    // Whether the scan keeps what it lists of each folder for the pass
    // (TakeListing); set before it begins.
    void KeepListings(bool keep) { keepListings_ = keep; }
    // Whether read-only folders are appended as plain ones: a run that
    // writes into another tree only reads them. Set before it begins.
    void TakeReadOnlyFolders(bool take) { takeReadOnly_ = take; }

    // Appends the plain folders below `folder` to FolderList, depth first,
    // counting them in FolderCount and every other entry in FileCount. A
    // link to a folder is counted, never entered; a folder met a second way
    // is counted and neither appended nor entered again.
    void Scan(const std::string& folder);

    // The folder at `index` of FolderList; false past its end.
    bool NextFolder(std::size_t index, std::string& folder) const;
    // What the scan kept of folder `index` of FolderList, if anything.
    std::optional<Listing> TakeListing(std::size_t index);

    // `folder` could not be read for `error`: reported once per run and
    // counted in UnreadableFolderCount.
    void ReportUnreadable(const std::string& folder, int error);

private:
    using SeenFolders = std::unordered_set<platform::FolderId, platform::FolderIdHash>;
    static constexpr std::size_t kNotListed = static_cast<std::size_t>(-1);
    // `index`: the folder's place in FolderList (kNotListed when it is not
    // there); `stamp`: its stamp taken before it is listed, when settled.
    void ScanBelow(const std::string& folder, SeenFolders& seen, std::size_t index,
                   const std::optional<platform::FolderStamp>& stamp);
    std::size_t AppendFolder(const std::string& folder);
    // Keeps `listing` of the folder at `index` for the pass, within the
    // budget.
    void KeepListing(std::size_t index, Listing listing);

    RunFolders& found_;
    RunSettings& stop_;
    RunReports& reports_;
    bool keepListings_ = false;
    bool takeReadOnly_ = false;
    std::unordered_set<std::string> unreadable_;      // folders reported this run
    std::unordered_map<std::size_t, Listing> listings_; // by index in FolderList
    std::size_t listingBytes_ = 0;                      // what they hold, about
};

} // namespace engine
