#include "cli/Filter.h"

#include "cli/Options.h"
#include "platform/AtomicSave.h"
#include "platform/FileError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

int Fail(const char* what, int error)
{
    std::fprintf(stderr, "verdalo-batch: Cannot %s: %s\n", what, std::strerror(error));
    return kFileError;
}

// All of standard input; 0 or the error number (EFBIG past `maxSize` bytes).
int ReadAll(std::string& bytes, std::uint64_t maxSize)
{
    char chunk[64 * 1024];
    for (;;) {
        if (bytes.size() > maxSize)
            return EFBIG;
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

int Filter(const engine::ConversionSettings& settings, const std::string& baseName, std::uint64_t maxSize)
{
    std::string bytes;
    if (const int error = ReadAll(bytes, maxSize))
        return Fail("read standard input", error);
    const auto output = engine::ConvertedLines(std::move(bytes), baseName, settings);
    if (!output)
        return kDone;
    // The lines as a saved output file holds them: each followed by CR LF.
    engine::OutputBytes out(output->Lines());
    std::string_view piece;
    while (out.Next(piece)) {
        if (const int error = platform::WriteAll(STDOUT_FILENO, piece))
            return Fail("write standard output", error);
    }
    return kDone;
}

} // namespace

int RunFilter(const engine::ConversionSettings& settings, const std::string& baseName, std::uint64_t maxSize)
{
    try {
        return Filter(settings, baseName, maxSize);
    } catch (const std::bad_alloc&) {
        return Fail("convert standard input", ENOMEM);
    } catch (const platform::FileError& e) { // a library of readable text that cannot be loaded
        std::fprintf(stderr, "verdalo-batch: %s\n", e.what());
        return kFileError;
    }
}

} // namespace cli
