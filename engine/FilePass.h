#pragma once
// The pass over one folder's file list (the window's ConvertFiles): for
// each listed name, in the list's order, it decides the file once (its
// names, whether its output is up to date) and then converts it here
// (ReadAndConvert, with the window's settings read as the file goes) or
// hands it to the workers as a FileTask. It knows nothing of the folder
// tree; of the run it heeds only a stop, looked at before each file.
#include "engine/Conversion.h"
#include "engine/FileStore.h"
#include "engine/FileWorkers.h"
#include "engine/UpToDate.h"
#include "engine/WindowPort.h"
#include "platform/DirSearch.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The file under way, as the window's fields hold it (the last file's
// values after a pass): its names, and what its conversion made.
struct FileUnderWay : ConvertedFile {
    std::string BaseName;
    std::string SourcePath;
    std::string OutputFolder;
    std::string OutputPath;
};

// The listed-input rule: an output never replaces a file that the list
// shows as an input of its folder, its own input or another one with the
// output's name. True when the list shows `outputName` and `folders()`
// gives the source and the output folder as one folder; `folders` is
// called only then.
bool ReplacesListedInput(FileListView& list, const std::string& outputName,
                         const std::function<std::pair<std::optional<platform::FolderId>,
                                                       std::optional<platform::FolderId>>()>& folders);

class FilePass {
public:
    // Reads the window through `list` and `settings`, reports through
    // `reports`, reads and writes through `files`, and keeps the file
    // under way in `file`.
    FilePass(FileListView& list, RunSettings& settings, RunReports& reports, FileStore& files, FileUnderWay& file);

    // With workers, the pass only decides each file and hands it to
    // `workers`, which read, convert and write it; the file's fields then
    // hold the names of the last file decided, and no progress is shown.
    // nullptr: the pass converts each file itself.
    void UseWorkers(FileWorkers* workers) { workers_ = workers; }

    // The folder the pass writes into, in place of the result-folder text
    // it reads for each file: set for each folder by a run into another
    // tree (OutputTree.h); nullopt, the window's way, writes into the
    // folder that text names.
    void WriteInto(std::optional<std::string> folder) { into_ = std::move(folder); }
    // The folder of the outputs now, ending with '/' (OutputFolderOf).
    std::string OutputFolderNow();

    // What the run sets beside the window's settings.
    struct RunTerms {
        std::string ruleLine;        // stands for "<hr>"
        std::uint64_t maxFileSize;   // larger inputs are skipped unread
        std::int32_t markdownWidth;  // Markdown's paragraphs filled at this width; 0: not filled
        bool unsafeHtml;             // Markdown input: raw HTML and javascript: links kept
    };
    // Converts files 0 to `listedFileCount` (compared as a floating-point
    // number) of the list, those `upToDate` holds skipped unread. Returns at
    // once when a stop is asked for. platform::FileError from a read or a
    // write leaves it, uncaught.
    void ConvertFiles(float listedFileCount, const UpToDateFiles& upToDate, const RunTerms& terms);

    // The output folders of the run so far, in the order first written
    // into; Clear at the start of a run.
    const std::vector<std::string>& OutputFolders() const { return outputFolders_; }
    void Clear() { outputFolders_.clear(); }

private:
    // The names of file `index` of the list, `name` as listed, and the
    // source folder it is read from; false when the list has become shorter
    // than when the pass began.
    bool NameFile(std::int32_t index, std::string& name, std::string& sourceFolder);
    // Reads, converts and writes the file named; false when the pass must
    // end (a stop ended the file's read).
    bool ConvertHere(std::int32_t index, const std::string& name, const std::string& sourceFolder,
                     float listedFileCount);
    // The folders' identities, as the workers' pass last looked them up.
    struct FolderIds {
        bool identified = false;
        std::string sourceText, outputText;
        std::optional<platform::FolderId> source, output;
    };
    void HandToWorkers(const std::string& name, std::string_view extension, Direction direction, bool markdown,
                       const std::string& sourceFolder, FolderIds& ids);
    void NoteOutputFolder();
    void ReportSkipped(const SkippedConversion& skipped);

    FileListView& list_;
    RunSettings& settings_;
    RunReports& reports_;
    FileStore& files_;
    FileUnderWay& file_;
    FileWorkers* workers_ = nullptr;
    std::optional<std::string> into_;
    RunTerms terms_{std::string(10, '-'), kDefaultMaxFileSize, 0, false};
    std::vector<std::string> outputFolders_; // folders written into this run
};

} // namespace engine
