// The preview window on a page of the largest size it shows whole (4 MiB):
// opening it, a width change, and the conversion alone beside them, so the
// share of the text view is seen. Runs offscreen.
#include "app/PreviewWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// Paragraphs, links and a list, repeated up to `size` bytes.
std::string Page(std::size_t size)
{
    // The loop stops at or just past `size` and the resize cuts the excess, so the length is exact
    // but the page may end inside a tag.
    std::string page = "<html><head><title>Bench</title></head><body>\n";
    for (int i = 0; page.size() < size; ++i)
        page += "<p>Paragraph " + std::to_string(i) +
                " with <a href=\"x.htm\">a link</a>, some &amp; entities and words enough to wrap.</p>\n"
                "<ul><li>one</li><li>two</li></ul><br>\n";
    page.resize(size);
    return page;
}

// `dir` must stay declared before `path`, whose initialiser uses it. The temporary stream closes
// at the end of its statement, so the page is fully written before anyone reads it.
struct PageFile {
    PageFile() : path(dir.path().toStdString() + "/page.htm")
    {
        std::ofstream(path, std::ios::binary) << Page(static_cast<std::size_t>(kPreviewLimit));
    }
    QTemporaryDir dir;
    std::string path;
};

// Written on the first call and shared by the benchmarks; the folder is removed when the program
// exits.
const PageFile& File()
{
    static const PageFile file;
    return file;
}

void ConversionOnly(benchmark::State& state)
{
    // Read before the loop, so only the conversion is timed.
    const FileStart start = ReadFileStart(File().path);
    engine::ConversionSettings settings;
    settings.readable = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::ConvertedLines(start.bytes, "page", settings));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(start.bytes.size()));
}
BENCHMARK(ConversionOnly)->Arg(0)->Arg(1)->ArgName("readable")->Unit(benchmark::kMillisecond);

void OpenPreview(benchmark::State& state)
{
    // One window serves all rounds, so building it is not timed, only ShowFile().
    PreviewWindow preview(nullptr);
    engine::ConversionSettings settings;
    settings.readable = state.range(0) != 0;
    const std::string folder = File().dir.path().toStdString();
    for (auto _ : state)
        preview.ShowFile(folder, "page.htm", settings);
    state.SetBytesProcessed(state.iterations() * kPreviewLimit);
}
BENCHMARK(OpenPreview)->Arg(0)->Arg(1)->ArgName("readable")->Unit(benchmark::kMillisecond);

void ChangeWidth(benchmark::State& state)
{
    PreviewWindow preview(nullptr);
    engine::ConversionSettings settings;
    preview.ShowFile(File().dir.path().toStdString(), "page.htm", settings);
    for (auto _ : state) {
        // Alternates the width, 75 then 60 then 75, so each call brings a real change; a repeated
        // width could leave nothing to lay out again.
        settings.charsPerLine = settings.charsPerLine == 75 ? 60 : 75;
        preview.SetSettings(settings);
    }
}
BENCHMARK(ChangeWidth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. The
    // application in turn must exist before a benchmark creates a PreviewWindow.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
