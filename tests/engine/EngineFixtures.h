#pragma once
// Test helpers for the engine: the shared temporary folder and file store,
// a whole tree in one value, and a window stand-in that behaves like the
// real one (the file list follows the source-folder text under a mask).
#include "engine/Converter.h"
#include "engine/FileStore.h"
#include "engine/WindowPort.h"
#include "platform/FileMask.h"
#include "platform/Paths.h"

#include "../support/TempFolder.h"
#include "../support/TestStore.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine_test {

using test_support::Exists;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::TestStore;
using test_support::WriteBytes;

// Every regular file below `root` (links not followed), relative path ->
// content: a whole tree to compare in one assertion.
inline std::vector<std::pair<std::string, std::string>> TreeContents(const std::string& root)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files.emplace_back(std::filesystem::relative(entry.path(), root).string(),
                               ReadBytes(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Restores the current folder that the walk changes.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : saved_(std::filesystem::current_path()) {}
    ~KeepCurrentFolder() { std::filesystem::current_path(saved_); }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    std::filesystem::path saved_;
};

// The window as a run sees it, on the calling thread.
class FakeWindow : public engine::WindowPort {
public:
    std::string mask = platform::kHtmlMask;
    std::string source;
    std::string result;
    std::vector<std::string> list;
    engine::Direction direction = engine::Direction::HtmlToText;
    bool subfolders = true;
    bool readable = false;
    bool article = false;
    bool markdown = false;
    std::int32_t progressMaximum = 100;
    std::atomic<std::int32_t> charsPerLine{75}; // a test may change it while a file is lined up
    bool stop = false;

    // Optional scripts: the direction, the readable box and the article
    // box for each read, and a stop that comes on the n-th look at the stop
    // request (counted from 1).
    std::function<engine::Direction()> directionScript;
    std::function<bool()> readableScript;
    std::function<bool()> articleScript;
    int stopAtLook = 0;

    // What the run did to the window.
    std::vector<std::string> statusTexts;
    std::vector<std::int32_t> progress;
    std::vector<std::string> entered; // folders the walk entered
    std::vector<engine::SkippedConversion> skipped;
    std::vector<std::pair<std::string, std::string>> unreadable; // folder, reason
    int stopLooks = 0;

    // Points the window at `folder` the way choosing it does.
    void ShowFolder(const std::string& folder)
    {
        source = result = folder;
        ReadList();
    }
    void ReadList() { list = engine::ListedFiles(source, mask); }

    std::int32_t FileListCount() override { return static_cast<std::int32_t>(list.size()); }
    std::optional<std::string> FileListName(std::int32_t index) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            return std::nullopt;
        return list[static_cast<std::size_t>(index)];
    }
    bool FileListHolds(const std::string& name) override
    {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    std::string SourceFolderText() override { return source; }
    std::string ResultFolderText() override { return result; }
    void EnterFolder(const std::string& folder) override
    {
        entered.push_back(folder);
        result = folder;
        if (folder == source)
            return;
        source = folder;
        ReadList();
    }
    engine::Direction Direction() override { return directionScript ? directionScript() : direction; }
    bool SubfoldersChecked() override { return subfolders; }
    bool ReadableText() override { return readableScript ? readableScript() : readable; }
    bool ArticleOnly() override { return articleScript ? articleScript() : article; }
    std::int32_t CharsPerLine() override { return charsPerLine.load(std::memory_order_relaxed); }
    bool Markdown() override { return markdown; }
    std::int32_t ProgressMaximum() override { return progressMaximum; }
    std::string WindowCaption() override { return std::string(engine::kWindowCaption); }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void SetProgressPosition(std::int32_t position) override { progress.push_back(position); }
    bool StopRequested() override
    {
        ++stopLooks;
        if (stopAtLook != 0 && stopLooks >= stopAtLook)
            stop = true;
        return stop;
    }
    void ReportSkipped(const engine::SkippedConversion& s) override { skipped.push_back(s); }
    void ReportUnreadableFolder(const std::string& folder, const std::string& reason) override
    {
        unreadable.emplace_back(folder, reason);
    }
};

inline bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace engine_test
