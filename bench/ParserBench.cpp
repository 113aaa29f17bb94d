// Parse only, in one process: every .html file below FOLDER read into
// memory first, then parsed by libxml2's HTML push parser (events to empty
// handlers, no tree; the way readable text uses it) and by gumbo (which
// always builds its tree), and the time of each printed.
//
//   parser-bench FOLDER
#include <gumbo.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Empty handlers with the signatures libxml2 calls, so its time covers finding each event and
// making the call, but no work on what was found.
void NoElement(void*, const xmlChar*, const xmlChar**) {}
void NoEnd(void*, const xmlChar*) {}
void NoText(void*, const xmlChar*, int) {}
void NoMessage(void*, const char*, ...) {}

// Feeds one page to a fresh push parser in pieces, as a page read from disk in blocks would
// arrive.
void ParseWithLibxml2(const std::string& page)
{
    // Zeroed first, so events not set below have no handler and are skipped.
    htmlSAXHandler sax{};
    sax.startElement = NoElement;
    sax.endElement = NoEnd;
    sax.characters = NoText;
    sax.ignorableWhitespace = NoText;
    sax.warning = NoMessage;
    sax.error = NoMessage;
    sax.fatalError = NoMessage;
    // UTF-8 is fixed here, and HTML_PARSE_IGNORE_ENC below keeps a charset declared in the page
    // from switching it.
    htmlParserCtxtPtr parser = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
    // A page of 600 KiB goes in as 256, 256 and 88 KiB; an empty page skips the loop.
    constexpr std::size_t kPiece = 256 * 1024;
    for (std::size_t at = 0; at < page.size(); at += kPiece)
        htmlParseChunk(parser, page.data() + at, static_cast<int>(std::min(kPiece, page.size() - at)), 0);
    // The last argument ends the input: the parser handles what it held back and closes elements
    // still open.
    htmlParseChunk(parser, nullptr, 0, 1);
    htmlFreeParserCtxt(parser);
}

// The timing includes freeing the tree. Both calls take the same options because these carry the
// allocator that must release what it allocated.
void ParseWithGumbo(const std::string& page)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

// Returns the wall time of one pass over all pages; the steady clock is not moved by changes of
// the system time.
template <class Parse>
double Seconds(const std::vector<std::string>& pages, Parse parse)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& page : pages)
        parse(page);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: parser-bench FOLDER\n");
        return 2;
    }
    // All pages are held in memory before either pass, so no disk read is timed.
    std::vector<std::string> pages;
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        // The match is exact: "a.html" is taken, "a.htm" and "a.HTML" are not.
        if (!entry.is_regular_file() || entry.path().extension() != ".html")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        pages.push_back(text.str());
        bytes += pages.back().size();
    }
    // Sets up libxml2's global state before the clock starts, so the first page does not pay for
    // it.
    xmlInitParser();
    const double libxml2 = Seconds(pages, ParseWithLibxml2);
    const double gumbo = Seconds(pages, ParseWithGumbo);
    std::printf("%zu pages, %.1f MB, parse only\n", pages.size(), static_cast<double>(bytes) / 1e6);
    std::printf("  libxml2 HTML push parser (events)  %6.2f s\n", libxml2);
    std::printf("  gumbo (tree)                       %6.2f s\n", gumbo);
    return 0;
}
