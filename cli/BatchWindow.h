#pragma once
// What verdalo-batch puts in place of the window: the folder texts, the file
// list of the source folder under a mask, the settings given on the command
// line, a progress bar on stderr, and the two file stores (real and dry run).
#include "engine/FileStore.h"
#include "cli/ShownName.h"
#include "engine/WindowPort.h"
#include "platform/StringList.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace cli {

struct BatchSettings {
    engine::Direction direction = engine::Direction::HtmlToText;
    bool subfolders = true;
    std::string mask;
    bool readable = false; // --readable
    bool article = false;  // --article
    std::int32_t charsPerLine = 75; // --width
    bool markdown = false; // --markdown
    std::string into;      // --into: the result-folder text, kept through the run
};

class BatchWindow final : public engine::WindowPort {
public:
    // The file list starts on `sourceFolder`, as the window shows it before a run.
    BatchWindow(BatchSettings settings, const std::string& sourceFolder, std::atomic<bool>& stop);

    std::int32_t FileListCount() override;
    std::optional<std::string> FileListName(std::int32_t index) override;
    bool FileListHolds(const std::string& name) override;
    std::string SourceFolderText() override { return source_; }
    std::string ResultFolderText() override { return result_; }
    void EnterFolder(const std::string& folder) override;
    bool EnterListedFolder(const std::string& folder, const std::vector<std::string>& plainFiles) override;
    engine::Direction Direction() override { return settings_.direction; }
    bool SubfoldersChecked() override { return settings_.subfolders; }
    bool ReadableText() override { return settings_.readable; }
    bool ArticleOnly() override { return settings_.article; }
    std::int32_t CharsPerLine() override { return settings_.charsPerLine; }
    bool Markdown() override { return settings_.markdown; }
    std::int32_t ProgressMaximum() override { return 100; }
    std::string WindowCaption() override { return std::string(engine::kWindowCaption); }
    void SetStatusText(const std::string&) override {}
    void SetProgressPosition(std::int32_t) override {}
    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }
    void ReportSkipped(const engine::SkippedConversion& skipped) override;
    // On stderr, as "verdalo-batch: Cannot read folder <folder>: <reason>".
    void ReportUnreadableFolder(const std::string& folder, const std::string& reason) override;

    // Skipped conversions go to `out` as they happen (stderr for a run,
    // stdout for a dry run); those skipped as up to date only in a dry run,
    // for a run they are only counted.
    // Names in them are shell-escaped on a terminal and always on stdout.
    void SetSkipReport(std::FILE* out) { skipReport_ = out; }
    int SkippedCount() const { return skipped_; }
    int UpToDateCount() const { return upToDate_; }

    // Progress on stderr, when it is a terminal, over the run's folders,
    // `folders` of them (read when drawing: the scan finds them as the run
    // goes). FileStarted is called for every file read, from any thread.
    void StartProgress(const std::atomic<std::size_t>& folders);
    void FileStarted();
    void EndProgress();

private:
    void ReadList();
    void SetList(platform::StringList list);
    void EnterFolder(const std::string& folder, const std::vector<std::string>* plainFiles);
    void CountFolder();
    void DrawProgress();

    BatchSettings settings_;
    std::string source_;
    std::string result_;
    platform::StringList list_;
    std::unordered_set<std::string> listed_; // the names of list_, once asked for
    bool listedMade_ = false;
    std::atomic<bool>& stop_;
    std::FILE* skipReport_ = stderr;
    NameStyle stderrNames_ = NameStyleFor(2);
    int skipped_ = 0;
    int upToDate_ = 0;

    // The progress, drawn by the pass's thread and the workers alike.
    std::mutex progressMutex_;
    bool showProgress_ = false;
    const std::atomic<std::size_t>* folders_ = nullptr;
    std::size_t folderIndex_ = 0; // folders entered so far
    std::size_t filesInFolder_ = 0;
    std::size_t listSize_ = 0;    // names in the file list
    int drawn_ = -1;
};

// The real store, counting what it writes and telling the window of every
// file it reads. Takes calls from several threads at once.
class CountingStore final : public engine::FileStore {
public:
    // `filesInFlight`: the most files written at a time, and out of their
    // order (1 without workers).
    CountingStore(BatchWindow& window, std::size_t filesInFlight)
        : window_(window), foldersKept_(filesInFlight + 1)
    {
    }
    std::string LoadBytes(const std::string& path, const engine::ReadLimits& limits) override;
    std::string LoadJoinedText(const std::string& path, const engine::ReadLimits& limits) override;
    void ReadBlocks(const std::string& path, const engine::ReadLimits& limits, std::size_t blockSize,
                    const BlockSink& block) override;
    platform::StringList Load(const std::string& path) override;
    void Save(const engine::OutputLines& lines, const std::string& path) override;
    void PrepareFolder(const std::string& folder) override { engine::DiskFiles().PrepareFolder(folder); }
    void WriteBelow(const std::string& root) override { engine::DiskFiles().WriteBelow(root); }
    void SyncFolders(const std::vector<std::string>& folders) override { engine::DiskFiles().SyncFolders(folders); }
    void EndRun() override { engine::DiskFiles().EndRun(); }
    // Distinct files written (two inputs may share one output).
    int Written();

private:
    BatchWindow& window_;
    // Two inputs give one output only in one folder, and the later one is
    // written after the earlier one; meanwhile only the files still in
    // flight before it write into other folders. So the names written into
    // the last folders written into are enough to count each output once,
    // without keeping every path of a big tree.
    struct FolderWrites {
        std::string folder;
        std::unordered_set<std::string> names;
    };
    std::mutex writtenMutex_;
    std::deque<FolderWrites> recent_; // the folder written into last at the back
    std::size_t foldersKept_;
    int written_ = 0;
};

// The dry-run store: reads nothing and writes nothing; it prints on stdout
// which input would give which output, marking an output that would replace
// a file there now or that an earlier input of the run gives as well. An
// output name taken by anything but a regular file is refused as the disk
// store refuses it (platform::RefusedFile), so the pass reports the skip.
// The names are always shell-escaped (ShownName), so that every line of the
// plan is one conversion. Into another tree, it makes no folder, but a link
// or a file on the way to an output folder fails as the real run fails.
class DryRunStore final : public engine::FileStore {
public:
    std::string LoadBytes(const std::string& path, const engine::ReadLimits& limits) override;
    platform::StringList Load(const std::string& path) override;
    void Save(const engine::OutputLines& lines, const std::string& path) override;
    void WriteBelow(const std::string& root) override { root_ = root; }

    struct Planned {
        std::string input;
        std::string output;
        bool replacesExisting = false; // a file of that name is there now
        std::string sharedWith;        // an earlier input with the same output
    };
    const std::vector<Planned>& Plan() const { return plan_; }
    // Distinct files that would be written.
    int Outputs() const { return static_cast<int>(firstInputOf_.size()); }

private:
    std::string lastInput_;
    std::string root_; // of a run into another tree
    std::vector<Planned> plan_;
    std::map<std::string, std::string> firstInputOf_; // output -> first input
};

} // namespace cli
