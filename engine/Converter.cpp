#include "engine/Converter.h"

#include "engine/Conversion.h"
#include "engine/Readable.h"
#include "engine/Transforms.h"
#include "platform/CodePage.h"
#include "platform/Encoding.h"
#include "platform/FdGuard.h"
#include "platform/FileError.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

// Status text before the name of the file just written: " Convert: ".
constexpr std::string_view kConvertedStatus = " \xE8\xBD\xAC\xE6\x8D\xA2: ";

// Progress after file `index` of `listed`: max * index as a wrapping 32-bit
// product, divided as a floating-point number, truncated toward zero.
std::int32_t ProgressAfter(std::int32_t max, std::int32_t index, float listed)
{
    const auto product = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int64_t>(max) * index));
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(product) / listed));
}

} // namespace

Converter::Converter(WindowPort& window, FileStore& files) : window_(window), files_(files) {}

void Converter::BeginRun(const std::string& sourceText)
{
    FolderCount = 0;
    FileCount = 0;
    UnreadableFolderCount = 0;
    unreadable_.clear();
    RuleLine.assign(10, '-');
    FolderList.clear();
    SourceRoot = sourceText;
    FolderList.push_back(SourceRoot);
}

std::string Converter::SubstituteAll(std::string_view subject, std::string_view pattern,
                                     std::string_view replacement)
{
    Substitution s = SubstituteAllTracked(subject, pattern, replacement);
    if (s.lastMatchPos)
        LastMatchPos = *s.lastMatchPos;
    return std::move(s.text);
}

bool Converter::SaveUnlessListedInput(const OutputLines& lines, const std::string& name,
                                      const std::string& sourceFolder, std::string_view extension)
{
    // Never let an output replace a file the list shows as an input of this
    // folder: its own input, or another one that has the output's name.
    const std::string outputName = BaseName + std::string(extension);
    if (window_.FileListHolds(outputName)) {
        const auto source = platform::IdentifyFolder(sourceFolder);
        const auto output = platform::IdentifyFolder(OutputFolder);
        if (source && output && *source == *output) {
            window_.ReportSkipped({name, OutputPath, outputName});
            return false;
        }
    }
    // An output name taken by a link, a folder, a pipe or a device is left
    // as it is: the save refuses anything but a regular file, without a
    // look of ours beforehand that would cost every file a call.
    try {
        files_.Save(lines, OutputPath);
        return true;
    } catch (const platform::RefusedFile& e) {
        window_.ReportSkipped({name, OutputPath, {}, SkipCause::OutputNotRegular, e.reason()});
        return false;
    }
}

namespace {

// A folder held open so that the entries in it are looked at by name alone,
// without the system walking the folder's path again for each of them.
class FolderHandle {
public:
    explicit FolderHandle(const std::string& folder)
        : folder_(folder), fd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
    }

    // stat() (`flags` 0) or lstat() (AT_SYMLINK_NOFOLLOW) of `name` in the
    // folder; through the whole path when the folder could not be opened.
    bool Look(const std::string& name, struct stat& st, int flags) const
    {
        if (fd_.get() >= 0)
            return ::fstatat(fd_.get(), name.c_str(), &st, flags) == 0;
        const std::string path = folder_ + name;
        return (flags == 0 ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
    }

private:
    std::string folder_; // ends with '/'
    platform::FdGuard fd_;
};

bool Later(const timespec& a, const timespec& b)
{
    return std::tie(a.tv_sec, a.tv_nsec) > std::tie(b.tv_sec, b.tv_nsec);
}

} // namespace

std::unordered_set<std::string> Converter::UpToDateOutputs()
{
    const std::string_view extension = OutputExtensionOf(window_.Direction());
    if (extension.empty())
        return {};
    // An input's path is the source folder, '/' and its name. The outputs
    // most often go to the source folder itself, opened once then.
    const std::string sourceText = window_.SourceFolderText() + platform::kPathSeparator;
    const std::string outputText = OutputFolderOf(window_.ResultFolderText());
    const FolderHandle sourceFolder(sourceText);
    std::optional<FolderHandle> otherFolder;
    const FolderHandle& outputFolder = outputText == sourceText ? sourceFolder : otherFolder.emplace(outputText);
    // The listed inputs, the names of their outputs, and which output each
    // input gives (several inputs may give one: "a.htm" and "a.html").
    std::vector<std::string> inputs;
    std::vector<std::size_t> outputOf;
    std::vector<std::string> outputs;
    std::unordered_map<std::string, std::size_t> outputIndex;
    for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
        std::optional<std::string> name = window_.FileListName(i);
        if (!name)
            break;
        const auto [at, added] = outputIndex.emplace(BaseNameOf(*name) + std::string(extension), outputs.size());
        if (added)
            outputs.push_back(at->first);
        outputOf.push_back(at->second);
        inputs.push_back(std::move(*name));
    }

    // The outputs' times are looked up beside the inputs' when there are
    // enough of them: each look is a system call of a few microseconds,
    // and they are most of a run that finds everything up to date.
    std::vector<std::optional<timespec>> outputTime(outputs.size());
    auto lookAtOutputs = [&outputs, &outputTime, &outputFolder] {
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            struct stat st {};
            if (outputFolder.Look(outputs[j], st, AT_SYMLINK_NOFOLLOW) && S_ISREG(st.st_mode))
                outputTime[j] = st.st_mtim;
        }
    };
    constexpr std::size_t kLooksWorthAThread = 32;
    SideThread* side = nullptr;
    if (outputs.size() >= kLooksWorthAThread) {
        if (!side_)
            side_ = std::make_unique<SideThread>();
        side = side_.get();
        side->Start(lookAtOutputs);
    }
    struct WaitForSide {
        SideThread* side;
        ~WaitForSide()
        {
            if (side)
                side->Wait(); // before what it looks at goes, however this ends
        }
    } waitForSide{side};

    // The newest modification time of the inputs of each output; an input
    // that cannot be looked at counts as newest of all.
    struct Newest {
        timespec time{};
        bool unknown = false;
    };
    std::vector<Newest> newest(outputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        Newest& n = newest[outputOf[k]];
        struct stat st {};
        if (!sourceFolder.Look(inputs[k], st, 0))
            n.unknown = true;
        else if (Later(st.st_mtim, n.time))
            n.time = st.st_mtim;
    }
    if (side)
        side->Wait();
    else
        lookAtOutputs();

    std::unordered_set<std::string> upToDate;
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        // An output that is itself a listed input is left to the rule that
        // keeps listed inputs.
        if (newest[j].unknown || !outputTime[j] || window_.FileListHolds(outputs[j]))
            continue;
        if (!Later(newest[j].time, *outputTime[j]))
            upToDate.insert(outputs[j]);
    }
    return upToDate;
}

void Converter::ConvertFiles()
{
    const std::unordered_set<std::string> upToDate = OnlyNewer ? UpToDateOutputs() : std::unordered_set<std::string>();
    if (workers_) {
        HandFilesToWorkers(upToDate);
        return;
    }
    for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
        if (window_.StopRequested())
            return;
        try {
            if (!ConvertFile(i, upToDate))
                return;
        } catch (const std::bad_alloc&) {
            // What the file took is given back before the run reports it.
            TextLines = platform::StringList();
            PageLines = platform::StringList();
            WholeText = std::string();
            TextCuts = LineCuts();
            throw platform::FileError::FromErrno(kCannotConvert, SourcePath, ENOMEM);
        }
    }
}

ReadLimits Converter::LimitsOfRun()
{
    return ReadLimits{MaxFileSize, [this] { return window_.StopRequested(); }};
}

// Converts file `i` of the list; false when the pass must end (the list
// became shorter, or a stop ended the file's read).
bool Converter::ConvertFile(std::int32_t i, const std::unordered_set<std::string>& upToDate)
{
    TextLines.clear();
    WholeText = std::string(); // last file's text: not kept while the next one loads
    TextCuts = LineCuts();
    ReadableOutput = LineText();

    const std::optional<std::string> listed = window_.FileListName(i);
    if (!listed)
        return false; // the list has become shorter than when the pass began
    const std::string& name = *listed;
    BaseName = BaseNameOf(name);
    const std::string sourceFolder = window_.SourceFolderText();
    SourcePath = SourcePathOf(sourceFolder, name);
    if (!upToDate.empty()) {
        const std::string outputName = BaseName + std::string(OutputExtensionOf(window_.Direction()));
        if (upToDate.count(outputName) != 0) {
            const std::string outputPath = OutputFolderOf(window_.ResultFolderText()) + outputName;
            window_.ReportSkipped({name, outputPath, {}, SkipCause::UpToDate});
            return true;
        }
    }
    // The file is read here. Readable text is made as the page is read
    // when the settings ask for it as the read begins, so that a big page
    // is never held whole; plain HTML to text takes the joined text, made
    // as the file is read. Otherwise the bytes are kept whole; their lines
    // are taken when a step needs them.
    std::string bytes;
    bool joined = false; // `bytes` holds the joined text
    std::optional<LineText> readableLines;
    std::uint64_t inputSize = 0;
    bool toText = false;
    bool readable = false;
    try {
        const bool readableBefore = window_.ReadableText();
        if (window_.Direction() != Direction::HtmlToText) {
            bytes = files_.LoadBytes(SourcePath, LimitsOfRun());
        } else if (readableBefore) {
            readableLines = ReadReadableText(files_, SourcePath, LimitsOfRun(),
                                             CharsPerLine.load(std::memory_order_relaxed), inputSize);
        } else {
            bytes = files_.LoadJoinedText(SourcePath, LimitsOfRun());
            joined = true;
        }
        toText = window_.Direction() == Direction::HtmlToText;
        readable = toText && window_.ReadableText();
        // Settings changed during the read: the file is read again for what
        // they ask now.
        if (readable && joined) {
            joined = false;
            bytes = std::string();
            readableLines = ReadReadableText(files_, SourcePath, LimitsOfRun(),
                                             CharsPerLine.load(std::memory_order_relaxed), inputSize);
        } else if (toText && !readable && readableLines) {
            readableLines.reset();
            bytes = files_.LoadJoinedText(SourcePath, LimitsOfRun());
            joined = true;
        } else if (!toText && (readableLines || joined)) {
            readableLines.reset();
            joined = false;
            bytes = files_.LoadBytes(SourcePath, LimitsOfRun());
        }
    } catch (const platform::RefusedFile& e) {
        window_.ReportSkipped(RefusedInputSkip(name, e));
        return true;
    } catch (const ReadInterrupted&) {
        return false; // stopped: nothing is written from a part of a file
    }
    bool haveLines = false;
    auto inputLines = [&]() -> const platform::StringList& {
        if (!haveLines) {
            TextLines = SplitLines(bytes);
            haveLines = true;
        }
        return TextLines;
    };
    OutputFolder = OutputFolderOf(window_.ResultFolderText());
    NoteOutputFolder();

    bool written = true;
    bool cutOutput = false; // the output lines are WholeText at TextCuts
    if (toText) {
        OutputPath = OutputFolder + BaseName + std::string(kTextExtension);
        if (readable) {
            ReadableOutput = readableLines ? std::move(*readableLines)
                                           : ReadableHtmlToText(bytes, CharsPerLine.load(std::memory_order_relaxed));
            CurrentLine = ReadableOutput.empty() ? std::string() : std::string(ReadableOutput.back());
            LineLength = static_cast<std::int32_t>(platform::CharacterCount(platform::ActiveCodePage(), CurrentLine));
        } else {
            HtmlToTextResult text =
                HtmlToTextOfJoined(joined ? std::move(bytes) : JoinedText(std::move(bytes)), CharsPerLine, RuleLine);
            WholeText = std::move(text.wholeText);
            TextCuts = std::move(text.cuts);
            cutOutput = true;
            CurrentLine = std::move(text.currentLine);
            LineLength = text.lineLength;
            if (text.lastMatchPos)
                LastMatchPos = *text.lastMatchPos;
        }
        haveLines = true;
        const OutputLines output = readable ? OutputLines(ReadableOutput) : OutputLines(WholeText, TextCuts);
        written = SaveUnlessListedInput(output, name, sourceFolder, kTextExtension) && written;
    }
    if (window_.Direction() == Direction::TextToHtml) {
        // A direction changed since the text was made turns the text
        // just made into a page, as the lines hold it.
        if (cutOutput)
            TextLines = TextCuts.Lines(WholeText);
        else if (readable)
            TextLines = ReadableOutput.ToList();
        OutputPath = OutputFolder + BaseName + std::string(kPageExtension);
        PageLines = window_.ReadableText()
                        ? TextToHtmlPage(EscapedTextLines(inputLines()), BaseName, window_.WindowCaption())
                        : TextToHtmlPage(inputLines(), BaseName, window_.WindowCaption());
        written = SaveUnlessListedInput(PageLines, name, sourceFolder, kPageExtension) && written;
    }
    inputLines(); // neither direction: TextLines keeps the input's lines

    if (window_.StopRequested())
        return true; // the stop has reset the window; the loop ends above
    if (window_.SubfoldersChecked()) {
        // A skipped file keeps the skip report in the status bar.
        if (written)
            window_.SetStatusText(platform::FromUtf8(kConvertedStatus) + name);
        window_.SetProgressPosition(ProgressAfter(window_.ProgressMaximum(), i, ListedFileCount));
    }
    return true;
}

void Converter::HandFilesToWorkers(const std::unordered_set<std::string>& upToDate)
{
    // The same decisions as the pass above makes for each file, in the same
    // order, with the file's reading, converting and writing left to the
    // workers. The folders' identities are looked up once for each text.
    std::string identifiedSource, identifiedOutput;
    std::optional<platform::FolderId> source, output;
    for (std::int32_t i = 0; static_cast<float>(i) < ListedFileCount; ++i) {
        if (window_.StopRequested())
            return;
        const std::optional<std::string> listed = window_.FileListName(i);
        if (!listed)
            return;
        const std::string& name = *listed;
        BaseName = BaseNameOf(name);
        const std::string sourceFolder = window_.SourceFolderText();
        SourcePath = SourcePathOf(sourceFolder, name);
        OutputFolder = OutputFolderOf(window_.ResultFolderText());
        if (i == 0 || sourceFolder != identifiedSource)
            source = platform::IdentifyFolder(identifiedSource = sourceFolder);
        if (i == 0 || OutputFolder != identifiedOutput) {
            identifiedOutput = OutputFolder;
            // Most often the source folder, just looked up, by another name.
            output = OutputFolder == sourceFolder + platform::kPathSeparator ? source
                                                                            : platform::IdentifyFolder(OutputFolder);
        }

        FileTask task;
        task.name = name;
        task.sourcePath = SourcePath;
        task.baseName = BaseName;
        task.settings.direction = window_.Direction();
        task.settings.charsPerLine = CharsPerLine;
        task.settings.readable = window_.ReadableText();
        task.settings.ruleLine = RuleLine;
        task.settings.caption = window_.WindowCaption();
        task.maxFileSize = MaxFileSize;
        const std::string_view extension = OutputExtensionOf(task.settings.direction);
        if (!extension.empty()) {
            const std::string outputName = BaseName + std::string(extension);
            OutputPath = OutputFolder + outputName;
            task.outputPath = OutputPath;
            task.outputKey = output ? std::to_string(output->dev) + ":" + std::to_string(output->ino) + "/" + outputName
                                    : OutputPath;
            if (upToDate.count(outputName) != 0)
                task.skip = SkippedConversion{name, OutputPath, {}, SkipCause::UpToDate};
            else if (window_.FileListHolds(outputName) && source && output && *source == *output)
                task.skip = SkippedConversion{name, OutputPath, outputName};
        }
        if (!task.skip)
            NoteOutputFolder();
        workers_->Submit(std::move(task));
    }
}

void Converter::ScanFolder(const std::string& folder)
{
    // The identities of the folders entered so far: a folder reached a
    // second way (a bind mount, say) is not collected or searched again.
    std::unordered_set<platform::FolderId, FolderIdHash> seen;
    if (const auto id = platform::IdentifyFolder(folder))
        seen.insert(*id);
    ScanBelow(folder, seen);
}

void Converter::ScanBelow(const std::string& folder, std::unordered_set<platform::FolderId, FolderIdHash>& seen)
{
    std::string base = folder;
    if (base.empty() || base.back() != platform::kPathSeparator)
        base.push_back(platform::kPathSeparator);
    std::vector<platform::DirEntry> entries;
    int error = 0;
    if (!platform::SearchFolderForWalk(base, entries, &error)) {
        ReportUnreadable(folder, error);
        return;
    }
    for (const platform::DirEntry& entry : entries) {
        if (window_.StopRequested())
            return;
        if (entry.name == "." || entry.name == ".." || entry.attributes == 0)
            continue;
        // Only real folders have entries to search: a link to a folder is
        // counted (as an entry that is not a plain folder) and not entered,
        // so the walk stays inside the tree and meets every folder once.
        const bool realFolder = (entry.attributes & platform::kAttrFolder) != 0 &&
                                (entry.attributes & platform::kAttrReparsePoint) == 0;
        std::string child = base + entry.name;
        bool enter = realFolder;
        if (realFolder) {
            // A folder met before is neither collected nor searched again;
            // one that cannot be looked at is searched, which reports it.
            const auto id = platform::IdentifyFolder(child);
            enter = !id || seen.insert(*id).second;
        }
        if (entry.attributes == platform::kAttrFolder) {
            ++FolderCount;
            if (enter)
                FolderList.push_back(child);
        } else {
            ++FileCount;
        }
        if (enter)
            ScanBelow(child, seen);
    }
}

void Converter::ReportUnreadable(const std::string& folder, int error)
{
    if (!unreadable_.insert(folder).second)
        return;
    ++UnreadableFolderCount;
    window_.ReportUnreadableFolder(folder, platform::SystemReason(error));
}

void Converter::ConvertFolders()
{
    outputFolders_.clear();
    // However the run ends, the store lets go of the disks it holds and the
    // side thread ends.
    struct EndOfRun {
        FileStore& files;
        std::unique_ptr<SideThread>& side;
        ~EndOfRun()
        {
            side.reset();
            files.EndRun();
        }
    } endOfRun{files_, side_};
    WalkFolders();
    if (workers_)
        workers_->Finish();
    // A run that reports success has its outputs on the disk.
    files_.SyncFolders(outputFolders_);
}

void Converter::NoteOutputFolder()
{
    if (outputFolders_.empty() || outputFolders_.back() != OutputFolder)
        outputFolders_.push_back(OutputFolder);
}

void Converter::WalkFolders()
{
    if (window_.SubfoldersChecked())
        ScanFolder(SourceRoot);
    for (std::size_t i = 0; i < FolderList.size(); ++i) {
        if (window_.StopRequested())
            return;
        const std::string folder = FolderList[i];
        if (const int error = platform::FolderListingError(folder); error != 0 && error != ENOENT) {
            ReportUnreadable(folder, error);
            continue;
        }
        window_.EnterFolder(folder);
        platform::SetCurrentFolder(folder); // whether it succeeds does not matter
        files_.PrepareFolder(folder);
        ListedFileCount = static_cast<float>(window_.FileListCount());
        ConvertFiles();
    }
}

} // namespace engine
