// verdalo-batch: converts a folder (and the folders below it) the way a run
// of the Verdalo window does, from the command line; or, given "-", one
// document from standard input to standard output.
#include "cli/BatchWindow.h"
#include "cli/Filter.h"
#include "cli/Options.h"
#include "cli/RecordStreams.h"
#include "cli/ShownName.h"

#include "engine/Converter.h"
#include "engine/FileWorkers.h"
#include "engine/OutputTree.h"
#include "engine/Transforms.h"
#include "platform/FileError.h"
#include "platform/FileMask.h"
#include "platform/Paths.h"
#include "platform/WholeNumber.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using cli::kFileError;
using cli::kStopped;
using cli::kUsageError;

// Bounds only what is typed after --jobs: 256 is accepted and 257 is a usage error. The processor
// count used when the option is missing is not compared with it.
constexpr int kMostJobs = 256;

// A signal handler is given nothing but the signal number, so the flag has to live outside every
// function. The window, the workers' hook and a stream run all look at this one object, and
// nothing sets it back to false.
std::atomic<bool> stopRequested{false};

// The first Ctrl-C asks the run to stop after the file under way; a second
// one ends the program at once.
extern "C" void OnInterrupt(int signal)
{
    // Relaxed order is enough because the flag stands alone: no other data is handed over through
    // it.
    stopRequested.store(true, std::memory_order_relaxed);
    // The default action comes back only for the signal that arrived. After one Ctrl-C a second
    // Ctrl-C ends the program, while a first SIGTERM still only sets the flag.
    std::signal(signal, SIG_DFL);
}

// Returns the exit status as well as printing, so a caller can refuse its arguments in one return
// statement. The text goes to standard error, apart from any converted output.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "verdalo-batch: %s\nRun with --help for usage.\n", message.c_str());
    return kUsageError;
}

// The error's message with its file name shell-escaped on a terminal.
std::string ShownMessage(const platform::FileError& e)
{
    std::string message = e.what();
    const std::size_t at = message.find(e.path());
    // An empty path is found at position 0 of any message, so without the second test its shown
    // form would be put in front of the text. A message that does not contain the path is left as
    // it is.
    if (at != std::string::npos && !e.path().empty())
        message.replace(at, e.path().size(), cli::Shown(e.path(), cli::NameStyleFor(STDERR_FILENO)));
    return message;
}

// The folder as an absolute path, so the walk can change the current
// folder without losing its way; otherwise unchanged.
std::string AbsoluteFolder(const std::string& folder)
{
    if (!folder.empty() && folder.front() == '/')
        return folder;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // With the current folder unknown there is nothing to put in front, so the relative name is
    // returned and the caller is not told.
    if (ec)
        return folder;
    std::string absolute = current.string();
    // In /home/u the folder "docs" becomes /home/u/docs, and in the root folder it becomes /docs
    // with no doubled slash. Parts such as ".." are kept as typed.
    if (absolute.empty() || absolute.back() != '/')
        absolute.push_back('/');
    return absolute + folder;
}

// The processors this process may run on.
int ProcessorCount()
{
    cpu_set_t set;
    // The affinity mask counts what this process was given: bound to 2 processors of 16, it yields
    // 2. If the call fails, the library's count is used, which may be 0 when unknown, hence the
    // floor of 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

int ConvertFolder(const cli::Options& o, std::int32_t width, std::int32_t markdownWidth, int jobs,
                  std::uint64_t maxSize)
{
    std::string mask = o.mask;
    if (mask.empty())
        mask = o.toHtml ? platform::kTextMask : platform::kHtmlMask;

    // The handlers are in place before the run begins, so an early Ctrl-C sets the flag and the
    // summary can still be printed.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    const std::string source = AbsoluteFolder(o.folder);
    const engine::Direction direction = o.toHtml ? engine::Direction::TextToHtml : engine::Direction::HtmlToText;
    const std::string into = o.into.empty() ? std::string() : AbsoluteFolder(o.into);
    cli::BatchWindow window({direction, !o.noSubfolders, mask, o.readable, o.article, width, o.markdown, into},
                            source, stopRequested);
    cli::CountingStore disk(window, jobs > 1 ? engine::FileWorkers::FilesInFlight(jobs) : 1);
    cli::DryRunStore plan;
    // The two stores are different classes, so one side is cast to give the conditional a common
    // type. The reference binds to the chosen object itself, which is why the counts can be read
    // from plan or disk afterwards.
    engine::FileStore& store = o.dryRun ? static_cast<engine::FileStore&>(plan) : disk;
    engine::Converter converter(window, store);
    converter.OnlyNewer = o.newer;
    converter.MarkdownWidth = markdownWidth;
    converter.UnsafeHtml = o.unsafeHtml;
    converter.MaxFileSize = maxSize;
    converter.IntoFolder = into;
    // The pass enters each folder with the scan's list of it.
    converter.Walk = engine::WalkMode::ScanFirstListingOnce;
    // A dry run reads and writes nothing: nothing to share out.
    std::optional<engine::FileWorkers> workers;
    if (jobs > 1 && !o.dryRun) {
        engine::FileWorkers::Hooks hooks;
        hooks.stopRequested = [] { return stopRequested.load(std::memory_order_relaxed); };
        // The hook keeps a reference to the window. The workers are declared after the window and
        // so are destroyed before it, and that order must stay.
        hooks.reportSkipped = [&window](const engine::SkippedConversion& s) { window.ReportSkipped(s); };
        workers.emplace(jobs, store, std::move(hooks));
        converter.UseWorkers(&*workers);
    }
    converter.BeginRun(source);
    if (o.dryRun)
        window.SetSkipReport(stdout);

    int status = cli::kDone;
    try {
        window.StartProgress(converter.FolderListLength);
        converter.ConvertFolders();
    } catch (const platform::FileError& e) {
        // Progress ends before the message is printed. On this path EndProgress runs a second time
        // below, so it must bear being called twice.
        window.EndProgress();
        std::fprintf(stderr, "verdalo-batch: %s\n", ShownMessage(e).c_str());
        status = kFileError;
    }
    window.EndProgress();

    const int written = o.dryRun ? plan.Outputs() : disk.Written();
    const int unreadable = converter.UnreadableFolderCount.load();
    const std::string unread =
        unreadable > 0 ? "; " + std::to_string(unreadable) + " folders could not be read" : std::string();
    const std::string upToDate = o.newer ? ", " + std::to_string(window.UpToDateCount()) + " up to date" : "";
    // Printed after a file error too, with the counts reached so far. A dry run with --newer might
    // read "Dry run: 12 files and 3 folders met; 7 files would be written, 0 skipped, 5 up to
    // date."
    std::fprintf(stderr, "%s%d files and %d folders met; %d files %s, %d skipped%s%s.%s\n",
                 o.dryRun ? "Dry run: " : "", converter.FileCount.load(), converter.FolderCount.load(),
                 written, o.dryRun ? "would be written" : "written", window.SkippedCount(), upToDate.c_str(),
                 unread.c_str(),
                 stopRequested ? " Stopped." : "");
    // A folder left unread is a failure, also when the rest went well.
    if (status == cli::kDone && unreadable > 0)
        status = kFileError;
    // A failure outranks a stop: a run that was interrupted and also met an unreadable folder
    // returns kFileError, though its summary still ends in "Stopped."
    if (status == cli::kDone && stopRequested)
        status = kStopped;
    return status;
}

// Relies on main having seen --warc or --jsonl. Every combination is refused before the signal
// handlers are set.
int ConvertStream(const CLI::App& app, const cli::Options& o, std::int32_t width, std::int32_t markdownWidth, int jobs,
                  std::uint64_t maxSize)
{
    if (!o.warcFiles.empty() && o.jsonl)
        return UsageError("--warc and --jsonl are two inputs: give one");
    if (!o.folder.empty() || o.noSubfolders || !o.mask.empty() || o.dryRun || o.newer || !o.into.empty())
        return UsageError("--warc and --jsonl take no FOLDER, --no-subfolders, --mask, --dry-run, --newer or --into");
    if (!o.warcFiles.empty() && (o.toHtml || app.count("--name")))
        return UsageError("--warc reads HTML pages: --to-html and --name do not apply");
    cli::StreamRun run;
    run.settings.direction = o.toHtml ? engine::Direction::TextToHtml : engine::Direction::HtmlToText;
    run.settings.charsPerLine = width;
    run.settings.readable = o.readable;
    run.settings.article = o.article;
    run.settings.markdown = o.markdown;
    run.settings.markdownWidth = markdownWidth;
    run.settings.unsafeHtml = o.unsafeHtml;
    // Asks whether the option was typed, not whether its text is empty. Without it, baseName keeps
    // the value StreamRun starts with.
    if (app.count("--name"))
        run.baseName = engine::BaseNameOf(o.name);
    run.jobs = jobs;
    run.maxSize = maxSize;
    run.output = o.output;
    run.stopRequested = &stopRequested;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    return o.jsonl ? cli::RunJsonLines(run) : cli::RunWarc(run, o.warcFiles);
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"", "verdalo-batch"};
    cli::Options o;
    cli::DescribeOptions(app, o);
    try {
        // The help and version exceptions derive from ParseError, so their handlers must stand
        // before its own, or asking for help would be reported as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }

    const std::optional<std::int32_t> width = platform::ParseWholeNumber(o.widthText);
    if (!width)
        return UsageError("--width: '" + o.widthText + "' is not a whole number");

    int jobs = ProcessorCount();
    if (!o.jobsText.empty()) {
        const std::optional<std::int32_t> n = platform::ParseWholeNumber(o.jobsText);
        // The number is read only once it is known to exist, so the order of these tests matters.
        if (!n || *n < 1 || *n > kMostJobs)
            return UsageError("--jobs: '" + o.jobsText + "' is not a whole number from 1 to " +
                              std::to_string(kMostJobs));
        jobs = *n;
    }

    // Markdown's paragraphs are filled only at a width asked for.
    const std::int32_t markdownWidth = app.count("--width") ? *width : 0;

    const std::optional<std::uint64_t> maxSize = cli::ParseSize(o.maxSizeText);
    if (!maxSize)
        return UsageError("--max-size: '" + o.maxSizeText + "' is not a size such as 1048576, 512K, 100M or 1G");

    // Decided before the folder checks, since these inputs take no FOLDER. Past this point neither
    // option was given, which is why --output can be refused next.
    if (!o.warcFiles.empty() || o.jsonl)
        return ConvertStream(app, o, *width, markdownWidth, jobs, *maxSize);
    if (!o.output.empty())
        return UsageError("--output is for --warc and --jsonl");
    if (o.folder.empty())
        return UsageError("FOLDER is required (or --warc FILE..., or --jsonl)");
    if (o.folder == "-") {
        // Tests the text of --jobs because the number always has a value by now, typed or not.
        if (o.noSubfolders || !o.mask.empty() || o.dryRun || !o.jobsText.empty() || o.newer || !o.into.empty())
            return UsageError("--no-subfolders, --mask, --dry-run, --jobs, --newer and --into need a FOLDER, not -");
        engine::ConversionSettings settings;
        settings.direction = o.toHtml ? engine::Direction::TextToHtml : engine::Direction::HtmlToText;
        settings.charsPerLine = *width;
        settings.readable = o.readable;
        settings.article = o.article;
        settings.markdown = o.markdown;
        settings.markdownWidth = markdownWidth;
        settings.unsafeHtml = o.unsafeHtml;
        return cli::RunFilter(settings, app.count("--name") ? engine::BaseNameOf(o.name) : "stdin", *maxSize);
    }
    if (app.count("--name"))
        return UsageError("--name is for standard input (FOLDER -)");
    if (!platform::FolderExists(o.folder))
        return UsageError("folder does not exist: " + cli::Shown(o.folder, cli::NameStyleFor(STDERR_FILENO)));
    if (!o.into.empty()) {
        const cli::NameStyle style = cli::NameStyleFor(STDERR_FILENO);
        // An --into folder that does not exist yet passes; only something else already standing
        // under that name is refused.
        if (std::filesystem::exists(o.into) && !platform::FolderExists(o.into))
            return UsageError("--into: not a folder: " + cli::Shown(o.into, style));
        // Both paths are made absolute first, so "out" and its full path compare alike. An empty
        // answer means no conflict.
        if (const std::string conflict = engine::OutputTreeConflict(AbsoluteFolder(o.into), AbsoluteFolder(o.folder));
            !conflict.empty())
            return UsageError("--into: " + cli::Shown(o.into, style) + ": " + conflict);
    }
    return ConvertFolder(o, *width, markdownWidth, jobs, *maxSize);
}
