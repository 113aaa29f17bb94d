#include "engine/FilePass.h"

#include "engine/Transforms.h"
#include "platform/Encoding.h"
#include "platform/FileError.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cmath>
#include <new>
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

bool ReplacesListedInput(FileListView& list, const std::string& outputName,
                         const std::function<std::pair<std::optional<platform::FolderId>,
                                                       std::optional<platform::FolderId>>()>& folders)
{
    if (!list.FileListHolds(outputName))
        return false;
    const auto [source, output] = folders();
    return source && output && *source == *output;
}

FilePass::FilePass(FileListView& list, RunSettings& settings, RunReports& reports, FileStore& files,
                   FileUnderWay& file)
    : list_(list), settings_(settings), reports_(reports), files_(files), file_(file)
{
}

void FilePass::ReportSkipped(const SkippedConversion& skipped) { reports_.ReportSkipped(skipped); }

std::string FilePass::OutputFolderNow() { return OutputFolderOf(into_ ? *into_ : list_.ResultFolderText()); }

void FilePass::NoteOutputFolder()
{
    if (outputFolders_.empty() || outputFolders_.back() != file_.OutputFolder)
        outputFolders_.push_back(file_.OutputFolder);
}

bool FilePass::NameFile(std::int32_t index, std::string& name, std::string& sourceFolder)
{
    std::optional<std::string> listed = list_.FileListName(index);
    if (!listed)
        return false; // the list has become shorter than when the pass began
    name = std::move(*listed);
    file_.BaseName = BaseNameOf(name);
    sourceFolder = list_.SourceFolderText();
    file_.SourcePath = SourcePathOf(sourceFolder, name);
    return true;
}

void FilePass::ConvertFiles(float listedFileCount, const UpToDateFiles& upToDate, const RunTerms& terms)
{
    terms_ = terms;
    FolderIds ids; // for the workers
    for (std::int32_t i = 0; static_cast<float>(i) < listedFileCount; ++i) {
        if (settings_.StopRequested())
            return;
        std::string name, sourceFolder;
        if (workers_) {
            // The same decisions, in the same order, with the file's
            // reading, converting and writing left to the workers.
            if (!NameFile(i, name, sourceFolder))
                return;
            file_.OutputFolder = OutputFolderNow();
            const Direction direction = settings_.Direction();
            const bool markdown = settings_.Markdown();
            const std::string_view extension = OutputExtensionOf(direction, markdown);
            if (!extension.empty()) {
                file_.OutputPath.assign(file_.OutputFolder).append(file_.BaseName).append(extension);
                if (upToDate.Holds(static_cast<std::size_t>(i), name)) {
                    // Nothing to read or write: only the report, in its turn.
                    workers_->Skip(SkippedConversion{std::move(name), file_.OutputPath, {}, SkipCause::UpToDate});
                    continue;
                }
            }
            HandToWorkers(name, extension, direction, markdown, sourceFolder, ids);
            continue;
        }
        // What the file took is given back before the run reports it.
        try {
            file_.TextLines.clear();
            file_.WholeText = std::string(); // last file's text: not kept while the next one loads
            file_.TextCuts = LineCuts();
            file_.ReadableOutput = LineText();
            if (!NameFile(i, name, sourceFolder))
                return;
            if (upToDate.Holds(static_cast<std::size_t>(i), name)) {
                const std::string outputPath =
                    OutputFolderNow() + file_.BaseName +
                    std::string(OutputExtensionOf(settings_.Direction(), settings_.Markdown()));
                ReportSkipped({name, outputPath, {}, SkipCause::UpToDate});
                continue;
            }
            if (!ConvertHere(i, name, sourceFolder, listedFileCount))
                return;
        } catch (const std::bad_alloc&) {
            file_.TextLines = platform::StringList();
            file_.PageLines = platform::StringList();
            file_.WholeText = std::string();
            file_.TextCuts = LineCuts();
            throw platform::FileError::FromErrno(kCannotConvert, file_.SourcePath, ENOMEM);
        }
    }
}

bool FilePass::ConvertHere(std::int32_t index, const std::string& name, const std::string& sourceFolder,
                           float listedFileCount)
{
    // Each output is saved unless it would replace a listed input of the
    // folder, or its name is taken by a link, a folder, a pipe or a device
    // (the save refuses anything but a regular file, without a look of ours
    // beforehand that would cost every file a call).
    struct PassSink final : ConversionSink {
        FilePass& pass;
        const std::string& name;
        const std::string& sourceFolder;
        PassSink(FilePass& p, const std::string& n, const std::string& folder) : pass(p), name(n), sourceFolder(folder)
        {
        }
        void InputRead() override
        {
            pass.file_.OutputFolder = pass.OutputFolderNow();
            pass.NoteOutputFolder();
        }
        bool Save(const OutputLines& lines, std::string_view extension) override
        {
            FileUnderWay& f = pass.file_;
            f.OutputPath = f.OutputFolder + f.BaseName + std::string(extension);
            const std::string outputName = f.BaseName + std::string(extension);
            if (ReplacesListedInput(pass.list_, outputName, [&] {
                    return std::pair(platform::IdentifyFolder(sourceFolder), platform::IdentifyFolder(f.OutputFolder));
                })) {
                pass.ReportSkipped({name, f.OutputPath, outputName});
                return false;
            }
            try {
                pass.files_.Save(lines, f.OutputPath);
                return true;
            } catch (const platform::RefusedFile& e) {
                pass.ReportSkipped({name, f.OutputPath, {}, SkipCause::OutputNotRegular, e.reason()});
                return false;
            }
        }
    } sink(*this, name, sourceFolder);

    const ReadLimits limits{terms_.maxFileSize, [this] { return settings_.StopRequested(); }};
    StoredInput input(files_, file_.SourcePath, limits);
    ConversionTerms terms;
    terms.ruleLine = terms_.ruleLine;
    terms.baseName = file_.BaseName;
    terms.markdownWidth = terms_.markdownWidth;
    terms.unsafeHtml = terms_.unsafeHtml;
    bool written = false;
    try {
        written = ReadAndConvert(input, settings_, terms, file_, sink);
    } catch (const platform::RefusedFile& e) {
        ReportSkipped(RefusedInputSkip(name, e));
        return true;
    } catch (const ReadInterrupted&) {
        return false; // stopped: nothing is written from a part of a file
    }
    if (settings_.StopRequested())
        return true; // the stop has reset the window; the loop ends above
    if (settings_.SubfoldersChecked()) {
        // A skipped file keeps the skip report in the status bar.
        if (written)
            reports_.SetStatusText(platform::FromUtf8(kConvertedStatus) + name);
        reports_.SetProgressPosition(ProgressAfter(settings_.ProgressMaximum(), index, listedFileCount));
    }
    return true;
}

void FilePass::HandToWorkers(const std::string& name, std::string_view extension, Direction direction,
                             bool markdown, const std::string& sourceFolder, FolderIds& ids)
{
    // The folders' identities are looked up again only when a folder text
    // changes; most often the output folder is the source folder, just
    // looked up, by another name.
    if (!ids.identified || sourceFolder != ids.sourceText)
        ids.source = platform::IdentifyFolder(ids.sourceText = sourceFolder);
    if (!ids.identified || file_.OutputFolder != ids.outputText) {
        ids.outputText = file_.OutputFolder;
        ids.output = file_.OutputFolder == sourceFolder + platform::kPathSeparator
                         ? ids.source
                         : platform::IdentifyFolder(file_.OutputFolder);
    }
    ids.identified = true;
    const std::optional<platform::FolderId>& output = ids.output;

    FileTask task;
    task.name = name;
    task.sourcePath = file_.SourcePath;
    task.baseName = file_.BaseName;
    task.settings.direction = direction;
    task.settings.charsPerLine = settings_.CharsPerLine();
    task.settings.readable = settings_.ReadableText();
    task.settings.article = settings_.ArticleOnly();
    task.settings.markdown = markdown;
    task.settings.markdownWidth = terms_.markdownWidth;
    task.settings.unsafeHtml = terms_.unsafeHtml;
    task.settings.ruleLine = terms_.ruleLine;
    task.settings.caption = settings_.WindowCaption();
    task.maxFileSize = terms_.maxFileSize;
    if (!extension.empty()) {
        const std::string outputName = file_.BaseName + std::string(extension);
        file_.OutputPath = file_.OutputFolder + outputName;
        task.outputPath = file_.OutputPath;
        task.outputKey = output ? std::to_string(output->dev) + ":" + std::to_string(output->ino) + "/" + outputName
                                : file_.OutputPath;
        if (ReplacesListedInput(list_, outputName, [&] { return std::pair(ids.source, ids.output); }))
            task.skip = SkippedConversion{name, file_.OutputPath, outputName};
    }
    if (!task.skip)
        NoteOutputFolder();
    workers_->Submit(std::move(task));
}

} // namespace engine
