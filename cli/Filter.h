#pragma once
// verdalo-batch -: one document from standard input, its conversion on
// standard output, the same bytes a folder run writes into the output file.
#include "engine/Conversion.h"

#include <cstdint>
#include <string>

namespace cli {

// Reads standard input to its end, converts it with `settings` (the page's
// title from `baseName`) and writes the result to standard output. Returns
// the exit status; a read or write error, input over `maxSize` bytes and
// running out of memory are reported on stderr.
int RunFilter(const engine::ConversionSettings& settings, const std::string& baseName, std::uint64_t maxSize);

} // namespace cli
