#include "engine/FolderScan.h"

#include "platform/FileError.h"
#include "platform/Paths.h"

#include <utility>

namespace engine {

namespace {

// The most the scan keeps of the folders' lists for the pass, in bytes,
// about: a scan done first on a big tree lists far ahead of the pass, whose
// folders past this are listed again.
constexpr std::size_t kListingBytes = 4 * 1024 * 1024;

// Only real folders have entries to search: a link to a folder is counted
// (as an entry that is not a plain folder) and not entered, so the walk
// stays inside the tree and meets every folder once.
bool IsRealFolder(const platform::DirEntry& entry)
{
    return (entry.attributes & platform::kAttrFolder) != 0 && (entry.attributes & platform::kAttrReparsePoint) == 0;
}

std::size_t BytesOf(const std::vector<std::string>& names)
{
    std::size_t bytes = 0;
    for (const std::string& name : names)
        bytes += name.size() + sizeof(std::string);
    return bytes;
}

} // namespace

FolderScan::FolderScan(RunFolders& found, RunSettings& stop, RunReports& reports)
    : found_(found), stop_(stop), reports_(reports)
{
}

void FolderScan::Begin(const std::string& root)
{
    found_.FolderCount = 0;
    found_.FileCount = 0;
    found_.UnreadableFolderCount = 0;
    unreadable_.clear();
    listings_.clear();
    listingBytes_ = 0;
    found_.FolderList.clear();
    found_.SourceRoot = root;
    found_.FolderList.push_back(root);
    found_.FolderListLength = found_.FolderList.size();
}

void FolderScan::Scan(const std::string& folder)
{
    // The identities of the folders entered so far: a folder reached a
    // second way (a bind mount, say) is not collected or searched again.
    SeenFolders seen;
    if (const auto id = platform::IdentifyFolder(folder))
        seen.insert(*id);
    // The first folder's list is the one the window shows already.
    ScanBelow(folder, seen, kNotListed, std::nullopt);
}

void FolderScan::ScanBelow(const std::string& folder, SeenFolders& seen, std::size_t index,
                           const std::optional<platform::FolderStamp>& stamp)
{
    std::string base = folder;
    if (base.empty() || base.back() != platform::kPathSeparator)
        base.push_back(platform::kPathSeparator);
    std::vector<platform::DirEntry> entries;
    int error = 0;
    const bool listed = platform::SearchFolderForWalk(base, entries, &error);
    std::optional<Listing> listing;
    if (listed && stamp && index != kNotListed) {
        if (std::optional<std::vector<std::string>> files = platform::PlainFilesOfWalk(entries))
            listing = Listing{*stamp, std::move(*files)};
    }
    if (listing)
        KeepListing(index, std::move(*listing));
    if (!listed) {
        ReportUnreadable(folder, error);
        return;
    }
    for (const platform::DirEntry& entry : entries) {
        if (stop_.StopRequested())
            return;
        if (entry.name == "." || entry.name == ".." || entry.attributes == 0)
            continue;
        const bool realFolder = IsRealFolder(entry);
        std::string child = base + entry.name;
        bool enter = realFolder;
        std::optional<platform::FolderStamp> childStamp;
        if (realFolder) {
            // A folder met before is neither collected nor searched again;
            // one that cannot be looked at is searched, which reports it.
            childStamp = platform::StampFolder(child);
            enter = !childStamp || seen.insert(childStamp->id).second;
            // Whether it is settled is judged as the stamp is taken, before
            // the folder is listed.
            if (!(childStamp && keepListings_ && platform::StampSettled(*childStamp)))
                childStamp.reset();
        }
        std::size_t childIndex = kNotListed;
        const std::uint32_t plain =
            takeReadOnly_ ? entry.attributes & ~platform::kAttrReadOnly : entry.attributes;
        if (plain == platform::kAttrFolder) {
            ++found_.FolderCount;
            if (enter)
                childIndex = AppendFolder(child);
        } else {
            ++found_.FileCount;
        }
        if (enter)
            ScanBelow(child, seen, childIndex, childStamp);
    }
}

std::size_t FolderScan::AppendFolder(const std::string& folder)
{
    found_.FolderList.push_back(folder);
    found_.FolderListLength = found_.FolderList.size();
    return found_.FolderList.size() - 1;
}

void FolderScan::KeepListing(std::size_t index, Listing listing)
{
    const std::size_t bytes = BytesOf(listing.plainFiles);
    if (listingBytes_ + bytes <= kListingBytes) {
        listingBytes_ += bytes;
        listings_.emplace(index, std::move(listing));
    }
}

bool FolderScan::NextFolder(std::size_t index, std::string& folder) const
{
    if (index >= found_.FolderList.size())
        return false;
    folder = found_.FolderList[index];
    return true;
}

std::optional<FolderScan::Listing> FolderScan::TakeListing(std::size_t index)
{
    const auto kept = listings_.find(index);
    if (kept == listings_.end())
        return std::nullopt;
    std::optional<Listing> listing(std::move(kept->second));
    listings_.erase(kept);
    listingBytes_ -= BytesOf(listing->plainFiles);
    return listing;
}

void FolderScan::ReportUnreadable(const std::string& folder, int error)
{
    if (!unreadable_.insert(folder).second)
        return;
    ++found_.UnreadableFolderCount;
    reports_.ReportUnreadableFolder(folder, platform::SystemReason(error));
}

} // namespace engine
