#include "engine/Converter.h"

#include "engine/Conversion.h"
#include "engine/OutputTree.h"
#include "engine/Transforms.h"
#include "engine/UpToDate.h"
#include "platform/DirSearch.h"
#include "platform/FileError.h"
#include "platform/MakeFolders.h"
#include "platform/Paths.h"

#include <cerrno>

namespace engine {

namespace {

constexpr const char* kCannotWriteInto = "Cannot write into folder";

} // namespace

Converter::Converter(WindowPort& window, FileStore& files)
    : window_(window), files_(files), scan_(*this, window, window), pass_(window, window, window, files, *this)
{
}

void Converter::BeginRun(const std::string& sourceText)
{
    RuleLine.assign(10, '-');
    scan_.Begin(sourceText);
}

void Converter::UseWorkers(FileWorkers* workers)
{
    workers_ = workers;
    pass_.UseWorkers(workers);
}

void Converter::ConvertFiles()
{
    UpToDateFiles upToDate;
    if (OnlyNewer) {
        if (const std::string_view extension = OutputExtensionOf(window_.Direction(), window_.Markdown());
            !extension.empty()) {
            platform::StringList inputs;
            for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
                std::optional<std::string> name = window_.FileListName(i);
                if (!name)
                    break;
                inputs.push_back(std::move(*name));
            }
            if (!inputs.empty()) {
                // An input's path is the source folder, '/' and its name.
                const std::string sourceText = window_.SourceFolderText() + platform::kPathSeparator;
                const std::string outputText = pass_.OutputFolderNow();
                upToDate = LookUpToDate(std::move(inputs), extension, sourceText, outputText);
            }
        }
    }
    pass_.ConvertFiles(ListedFileCount, upToDate, {RuleLine, MaxFileSize, MarkdownWidth, UnsafeHtml});
}

void Converter::ConvertFolders()
{
    pass_.Clear();
    pass_.WriteInto(std::nullopt);
    if (!IntoFolder.empty()) {
        if (const std::string conflict = OutputTreeConflict(IntoFolder, SourceRoot); !conflict.empty())
            throw platform::FileError(kCannotWriteInto, IntoFolder, conflict);
    }
    // However the run ends, the store lets go of the disks it holds.
    struct EndOfRun {
        FileStore& files;
        ~EndOfRun() { files.EndRun(); }
    } endOfRun{files_};
    if (!IntoFolder.empty())
        files_.WriteBelow(*OutputFolderUnder(IntoFolder, SourceRoot, SourceRoot));
    WalkFolders();
    if (workers_)
        workers_->Finish();
    // A run that reports success has its outputs on the disk.
    files_.SyncFolders(pass_.OutputFolders());
}

void Converter::WalkFolders()
{
    scan_.KeepListings(Walk == WalkMode::ScanFirstListingOnce);
    scan_.TakeReadOnlyFolders(!IntoFolder.empty());
    if (window_.SubfoldersChecked())
        scan_.Scan(SourceRoot);
    for (std::size_t i = 0;; ++i) {
        if (window_.StopRequested())
            return;
        std::string folder;
        if (!scan_.NextFolder(i, folder))
            break;
        if (!EnterFolder(folder, scan_.TakeListing(i)))
            continue;
        platform::SetCurrentFolder(folder); // whether it succeeds does not matter
        if (IntoFolder.empty()) {
            files_.PrepareFolder(folder);
        } else {
            // The scan names every folder below SourceRoot by its entries'
            // names: none is refused here but by a fault.
            std::optional<std::string> into = OutputFolderUnder(IntoFolder, SourceRoot, folder);
            if (!into)
                throw platform::FileError(platform::kCannotCreateFolder, folder,
                                          "its path is not one below " + SourceRoot);
            files_.PrepareFolder(*into);
            pass_.WriteInto(std::move(into));
        }
        ListedFileCount = static_cast<float>(window_.FileListCount());
        ConvertFiles();
    }
}

bool Converter::EnterFolder(const std::string& folder, std::optional<FolderScan::Listing> listing)
{
    // A folder unchanged since the scan listed it (and could list it) is
    // entered with that list: one look at the folder in place of two
    // listings.
    if (listing && platform::StampFolder(folder) == listing->stamp) {
        if (!window_.EnterListedFolder(folder, listing->plainFiles))
            window_.EnterFolder(folder);
        return true;
    }
    if (const int error = platform::FolderListingError(folder); error != 0 && error != ENOENT) {
        scan_.ReportUnreadable(folder, error);
        return false;
    }
    window_.EnterFolder(folder);
    return true;
}

} // namespace engine
