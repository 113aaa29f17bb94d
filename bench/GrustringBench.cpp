// Throughput of the library's text clean-up functions on large pages.
// Each function is run on 1 MiB and 16 MiB of text dense with tags, blank
// runs, line ends and entities; linear work shows as a time ratio near 16.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "Grustring/Grustring.h"

using namespace std::string_view_literals;

namespace {

// A page of the given size made of random pieces, from a fixed rng start
// value so every run measures the same text. Every '<' is closed, so no
// tag swallows the rest of the page.
const std::string& Page(std::size_t size)
{
    static std::map<std::size_t, std::string> pages;
    std::string& page = pages[size];
    if (!page.empty())
        return page;
    static constexpr std::string_view pieces[] = {
        "<p>", "</p>", "<b>", "</b>", "<a href=\"http://www.example.com/x.htm\">", "</a>",
        "<!-- note -->", "<br>", "  ", "   ", "      ", " ", "\r\n", "\t",
        "&nbsp;", "&amp;", "&lt;", "&gt;", "&quot;", "&amp;lt;", "&nb&nbsp;sp;", "&",
        "text", "words", "of", "a", "page", "1 > 0", "x@y.ru", "\x01", "\0"sv,
    };
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    page.reserve(size + 64);
    while (page.size() < size)
        page += pieces[pick(rng)];
    page.resize(size);
    // Cutting may have opened a tag at the end; close the page with a '>'.
    page.back() = '>';
    return page;
}

template <Grustring::AnsiString (*Fn)(const Grustring::AnsiString&)>
void Run(benchmark::State& state)
{
    const std::string& page = Page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out = Fn(page);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(Run<Grustring::DeleteTag>)->Name("DeleteTag")->Apply(Sizes);
BENCHMARK(Run<Grustring::CopyTag>)->Name("CopyTag")->Apply(Sizes);
BENCHMARK(Run<Grustring::DelDoubBlank>)->Name("DelDoubBlank")->Apply(Sizes);
BENCHMARK(Run<Grustring::DeleteSpam>)->Name("DeleteSpam")->Apply(Sizes);
BENCHMARK(Run<Grustring::ChangeHSym>)->Name("ChangeHSym")->Apply(Sizes);
BENCHMARK(Run<Grustring::ChangeTSym>)->Name("ChangeTSym")->Apply(Sizes);
