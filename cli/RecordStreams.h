#pragma once
// verdalo-batch --warc and --jsonl: pages that come as a stream of records
// rather than as files, converted into JSON Lines, one object per page, in
// input order (OrderedWork). Each page is converted by the same function
// as a file of the filter or of a folder run (engine::ConvertedLines), so a
// page's text is the bytes its output file would hold.
//
// Bad input (a broken record, a line that is not JSON, a page over
// --max-size, ...) is reported on stderr with its place and the reason, in
// input order; the run goes on, the summary counts it and the exit status
// is 1. A record is written whole or not at all; with --output FILE the
// lines go to a temporary file beside FILE that replaces it at the end.
#include "engine/Conversion.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct StreamRun {
    engine::ConversionSettings settings;
    std::string baseName = "stdin"; // the title of a text-to-HTML page
    int jobs = 1;
    std::uint64_t maxSize = 0;
    std::string output; // "" for standard output
    const std::atomic<bool>* stopRequested = nullptr;
};

// Converts the HTML pages of the web archives `files` ("-": standard
// input): every response record of HTTP status 200 whose payload is
// text/html or application/xhtml+xml, or has no type and looks like HTML.
// Writes {"url": ..., "date": ..., "record": ..., "text": ...} per page.
// Returns the exit status.
int RunWarc(const StreamRun& run, const std::vector<std::string>& files);

// Converts the JSON Lines of standard input: {"html": ...} per line ("text"
// with --to-html) into the same object with "text" ("html") in its place,
// the other members carried over as written. Returns the exit status.
int RunJsonLines(const StreamRun& run);

} // namespace cli
