// verdalo-batch: converts a folder (and the folders below it) the way a run
// of the Verdalo window does, from the command line.
#include "cli/BatchWindow.h"

#include "engine/Converter.h"
#include "platform/FileError.h"
#include "platform/FileMask.h"
#include "platform/Paths.h"
#include "platform/WholeNumber.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kUsageError = 2;
constexpr int kFileError = 1;
constexpr int kStopped = 130;

std::atomic<bool> stopRequested{false};

// The first Ctrl-C asks the run to stop after the file under way; a second
// one ends the program at once.
extern "C" void OnInterrupt(int signal)
{
    stopRequested.store(true, std::memory_order_relaxed);
    std::signal(signal, SIG_DFL);
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "verdalo-batch: %s\nRun with --help for usage.\n", message.c_str());
    return kUsageError;
}

// The folder as an absolute path, so the walk can change the current
// folder without losing its way; otherwise unchanged.
std::string AbsoluteFolder(const std::string& folder)
{
    if (!folder.empty() && folder.front() == '/')
        return folder;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec)
        return folder;
    std::string absolute = current.string();
    if (absolute.empty() || absolute.back() != '/')
        absolute.push_back('/');
    return absolute + folder;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Converts the HTML pages of a folder into text files (or text files into\n"
                 "HTML pages), each beside its input, the way a run of the Verdalo window does.",
                 "verdalo-batch"};
    bool toHtml = false;
    std::string widthText = "75";
    bool noSubfolders = false;
    std::string mask;
    bool dryRun = false;
    std::string folder;
    app.add_flag("--to-html", toHtml, "Convert text files into HTML pages (default: HTML into text)");
    app.add_option("--width", widthText, "Characters per line of text output (default 75)")->option_text("N");
    app.add_flag("--no-subfolders", noSubfolders, "Convert FOLDER only, not the folders below it");
    app.add_option("--mask", mask,
                   "File masks separated by ';' (default \"*.htm;*.html;*.shtm;*.shtml\", with "
                   "--to-html \"*.txt\")")
        ->option_text("LIST");
    app.add_flag("--dry-run", dryRun, "List what would be written and skipped; write nothing");
    app.add_option("FOLDER", folder, "The folder to convert")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }

    const std::optional<std::int32_t> width = platform::ParseWholeNumber(widthText);
    if (!width)
        return UsageError("--width: '" + widthText + "' is not a whole number");
    if (!platform::FolderExists(folder))
        return UsageError("folder does not exist: " + folder);
    if (mask.empty())
        mask = toHtml ? platform::kTextMask : platform::kHtmlMask;

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    const std::string source = AbsoluteFolder(folder);
    const engine::Direction direction = toHtml ? engine::Direction::TextToHtml : engine::Direction::HtmlToText;
    cli::BatchWindow window({direction, !noSubfolders, mask}, source, stopRequested);
    cli::CountingStore disk(window);
    cli::DryRunStore plan;
    engine::FileStore& store = dryRun ? static_cast<engine::FileStore&>(plan) : disk;
    engine::Converter converter(window, store);
    converter.CharsPerLine = *width;
    converter.BeginRun(source);
    if (dryRun)
        window.SetSkipReport(stdout);

    int status = 0;
    try {
        window.StartProgress(converter.FolderList);
        converter.ConvertFolders();
    } catch (const platform::FileError& e) {
        window.EndProgress();
        std::fprintf(stderr, "verdalo-batch: %s\n", e.what());
        status = kFileError;
    }
    window.EndProgress();

    const int written = dryRun ? plan.Outputs() : disk.Written();
    std::fprintf(stderr, "%s%d files and %d folders met; %d files %s, %d skipped.%s\n",
                 dryRun ? "Dry run: " : "", converter.FileCount.load(), converter.FolderCount.load(),
                 written, dryRun ? "would be written" : "written", window.SkippedCount(),
                 stopRequested ? " Stopped." : "");
    if (status == 0 && stopRequested)
        status = kStopped;
    return status;
}
