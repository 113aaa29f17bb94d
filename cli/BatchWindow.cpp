/*
 * Answers a conversion pass's questions from command-line settings, draws a progress bar on the
 * terminal, and supplies the file stores for a real run and a dry run. Entering a folder sets the
 * source and result texts, refreshes the masked file list if the folder changed, then counts the
 * folder for the bar. CountingStore calls FileStarted before each read, which is how file progress
 * reaches the bar from worker threads. The bar's state is guarded by progressMutex_. DryRunStore
 * remembers the input of a load and pairs it with the save that follows, so each save must come
 * after the load of its own input.
 */
#include "cli/BatchWindow.h"

#include "platform/FileError.h"
#include "platform/FileMask.h"
#include "platform/MakeFolders.h"
#include "platform/Paths.h"

#include <algorithm>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cli {

// The parameter has been moved from by the time result_ is set, so the initialiser tests
// settings_.into; this relies on settings_ being declared before result_.
BatchWindow::BatchWindow(BatchSettings settings, const std::string& sourceFolder, std::atomic<bool>& stop)
    : settings_(std::move(settings)), source_(sourceFolder),
      result_(settings_.into.empty() ? sourceFolder : settings_.into), stop_(stop)
{
    ReadList();
}

void BatchWindow::ReadList()
{
    SetList(engine::ListedFiles(source_, settings_.mask));
}

void BatchWindow::SetList(platform::StringList list)
{
    list_ = std::move(list);
    // The set belongs to the previous list; FileListHolds builds it again when next asked.
    listed_.clear();
    listedMade_ = false;
    // Workers draw the bar through FileStarted, so they get the size as a copy under the lock and
    // do not touch list_ itself.
    std::lock_guard<std::mutex> lock(progressMutex_);
    listSize_ = list_.size();
}

std::int32_t BatchWindow::FileListCount() { return static_cast<std::int32_t>(list_.size()); }

std::optional<std::string> BatchWindow::FileListName(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size())
        return std::nullopt;
    return list_[static_cast<std::size_t>(index)];
}

bool BatchWindow::FileListHolds(const std::string& name)
{
    // Made when first asked for: a folder whose files are all up to date
    // never asks.
    if (!listedMade_) {
        listed_.insert(list_.begin(), list_.end());
        listedMade_ = true;
    }
    return listed_.count(name) != 0;
}

void BatchWindow::EnterFolder(const std::string& folder) { EnterFolder(folder, nullptr); }

bool BatchWindow::EnterListedFolder(const std::string& folder, const std::vector<std::string>& plainFiles)
{
    EnterFolder(folder, &plainFiles);
    return true;
}

void BatchWindow::EnterFolder(const std::string& folder, const std::vector<std::string>* plainFiles)
{
    // Without --into the results follow the source from folder to folder; with it result_ keeps
    // the value set by the constructor.
    if (settings_.into.empty())
        result_ = folder;
    // The constructor has already listed the starting folder, so entering that one first does not
    // read it again, and plainFiles is then ignored. For another folder, names the caller has
    // gathered only need the mask applied.
    if (folder != source_) {
        source_ = folder;
        if (plainFiles)
            SetList(platform::MatchingFiles(*plainFiles, settings_.mask));
        else
            ReadList();
    }
    // Counted even when the list was kept. SetList has released progressMutex_ by now, which
    // matters because CountFolder locks it again and the mutex is not recursive.
    CountFolder();
}

void BatchWindow::CountFolder()
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    ++folderIndex_;
    filesInFolder_ = 0;
    DrawProgress();
}

void BatchWindow::ReportSkipped(const engine::SkippedConversion& skipped)
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    if (skipped.cause == engine::SkipCause::UpToDate) {
        ++upToDate_;
        ++filesInFolder_; // not read, but done
        // When skips go to stderr, an up-to-date file only moves the bar; with stdout it goes on
        // to get a printed line.
        if (skipReport_ != stdout) {
            DrawProgress();
            return;
        }
    } else {
        ++skipped_;
    }
    // Clears the bar's line first, so that the message does not run into what is left of the bar.
    if (showProgress_ && skipReport_ == stderr)
        std::fputs("\r\033[K", stderr);
    const NameStyle style = skipReport_ == stderr ? stderrNames_ : NameStyle::Escaped;
    engine::SkippedConversion shown = skipped;
    shown.name = Shown(skipped.name, style);
    shown.outputPath = Shown(skipped.outputPath, style);
    shown.listedName = Shown(skipped.listedName, style);
    std::fprintf(skipReport_, "%s\n", engine::DescribeSkip(shown).c_str());
    // The bar may have been erased, so the last percentage is forgotten; otherwise DrawProgress
    // would see no change and leave the bar missing until the next percent.
    drawn_ = -1;
}

void BatchWindow::ReportUnreadableFolder(const std::string& folder, const std::string& reason)
{
    // The scan reports on a thread of its own.
    std::lock_guard<std::mutex> lock(progressMutex_);
    if (showProgress_)
        std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "verdalo-batch: %s\n", engine::DescribeUnreadableFolder(Shown(folder, stderrNames_), reason).c_str());
    drawn_ = -1;
}

void BatchWindow::StartProgress(const std::atomic<std::size_t>& folders)
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    showProgress_ = ::isatty(STDERR_FILENO) == 1;
    // Only the address is kept, and DrawProgress loads through it even after EndProgress, so the
    // counter must outlive every later call that draws.
    folders_ = &folders;
}

void BatchWindow::FileStarted()
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    ++filesInFolder_;
    DrawProgress();
}

// The caller must hold progressMutex_. Folders already left count as one each, the current one by
// its share of files: in folder 3 of 4 with 5 of 10 files started, done is (2 + 0.5) / 4 = 0.625,
// so percent is 62 and the bar gets 62 * 30 / 100 = 18 marks and 12 dots.
void BatchWindow::DrawProgress()
{
    const std::size_t folders = folders_ ? folders_->load() : 0;
    // A count of 0 would be the divisor below, so nothing is drawn until a folder has been
    // counted.
    if (!showProgress_ || folders == 0)
        return;
    // With workers a file may be read after the pass has entered the next
    // folder: the fraction is held below 1.
    const double inFolder =
        listSize_ == 0 ? 0.0 : std::min(1.0, static_cast<double>(filesInFolder_) / static_cast<double>(listSize_));
    const double done = (static_cast<double>(folderIndex_ > 0 ? folderIndex_ - 1 : 0) + inFolder) /
                        static_cast<double>(folders);
    const int percent = static_cast<int>(done * 100.0);
    // Tested for equality, not for growth: folders found later enlarge the divisor and can move
    // the percentage back.
    if (percent == drawn_)
        return;
    drawn_ = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%%  folder %zu/%zu", bar.c_str(), percent, folderIndex_, folders);
    std::fflush(stderr);
}

void BatchWindow::EndProgress()
{
    std::lock_guard<std::mutex> lock(progressMutex_);
    if (showProgress_)
        std::fputs("\r\033[K", stderr);
    showProgress_ = false;
}

std::string CountingStore::LoadBytes(const std::string& path, const engine::ReadLimits& limits)
{
    window_.FileStarted();
    return engine::DiskFiles().LoadBytes(path, limits);
}

std::string CountingStore::LoadJoinedText(const std::string& path, const engine::ReadLimits& limits)
{
    window_.FileStarted();
    return engine::DiskFiles().LoadJoinedText(path, limits);
}

void CountingStore::ReadBlocks(const std::string& path, const engine::ReadLimits& limits, std::size_t blockSize,
                               const BlockSink& block)
{
    window_.FileStarted();
    engine::DiskFiles().ReadBlocks(path, limits, blockSize, block);
}

platform::StringList CountingStore::Load(const std::string& path)
{
    window_.FileStarted();
    return engine::DiskFiles().Load(path);
}

void CountingStore::Save(const engine::OutputLines& lines, const std::string& path)
{
    // Saved before the lock is taken, so workers do not wait for each other's disk writes, and a
    // save that throws is not counted.
    engine::DiskFiles().Save(lines, path);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::lock_guard<std::mutex> lock(writtenMutex_);
    auto at = recent_.end();
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
        if (it->folder == folder) {
            // base() points one past the element the reverse iterator stands for, so prev gives
            // that same element as the forward iterator erase needs.
            at = std::prev(it.base());
            break;
        }
    }
    // A folder not among the recent ones joins at the back, and the one written into longest ago
    // drops off the front: with 4 files in flight, 5 folders are kept.
    if (at == recent_.end()) {
        recent_.push_back({folder, {}});
        if (recent_.size() > foldersKept_)
            recent_.pop_front();
    } else if (std::next(at) != recent_.end()) {
        // Moving a found folder to the back keeps it from being dropped next. Its names are moved
        // out before erase destroys the entry.
        FolderWrites moved = std::move(*at);
        recent_.erase(at);
        recent_.push_back(std::move(moved));
    }
    // Each branch above leaves this folder at the back. insert reports false for a name already
    // there, so an output written twice counts once.
    if (recent_.back().names.insert(std::move(name)).second)
        ++written_;
}

int CountingStore::Written()
{
    std::lock_guard<std::mutex> lock(writtenMutex_);
    return written_;
}

std::string DryRunStore::LoadBytes(const std::string& path, const engine::ReadLimits& limits)
{
    lastInput_ = path;
    // What the real run would refuse without reading, the plan shows too.
    struct stat st {};
    // A failed stat is passed over, and the input then goes into the plan with empty contents like
    // the others.
    if (::stat(path.c_str(), &st) == 0) {
        const std::string reason =
            engine::InputRefusalReason(static_cast<unsigned>(st.st_mode), static_cast<std::uint64_t>(st.st_size), limits);
        if (!reason.empty())
            throw platform::RefusedFile(platform::kCannotOpen, path, reason);
    }
    return {};
}

platform::StringList DryRunStore::Load(const std::string& path)
{
    lastInput_ = path;
    return {};
}

void DryRunStore::Save(const engine::OutputLines&, const std::string& path)
{
    // What the real save would refuse, the plan shows as skipped too.
    if (!root_.empty()) {
        // For an output directly under the root, such as "/a.txt", the folder is "/" and not an
        // empty string.
        const std::size_t slash = path.rfind('/');
        platform::MakeFoldersBelow(root_, path.substr(0, slash == 0 ? 1 : slash), false);
    }
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is refused even if it leads to a regular
    // file.
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        throw platform::RefusedFile(platform::kCannotCreate, path, platform::NotRegularReason(st.st_mode));
    Planned planned{lastInput_, path, false, {}};
    // emplace keeps an entry that is already there, so a second and a third input with the same
    // output are both marked with the first one. Only the first can be marked as replacing a file
    // on disk.
    const auto [first, inserted] = firstInputOf_.emplace(path, lastInput_);
    if (!inserted)
        planned.sharedWith = first->second;
    else
        planned.replacesExisting = exists;
    std::string line = ShownName(planned.input) + " -> " + ShownName(planned.output);
    if (!planned.sharedWith.empty())
        line += "  [same output as " + ShownName(planned.sharedWith) + "]";
    else if (planned.replacesExisting)
        line += "  [replaces existing file]";
    std::printf("%s\n", line.c_str());
    plan_.push_back(std::move(planned));
}

} // namespace cli
