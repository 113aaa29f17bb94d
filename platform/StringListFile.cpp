#include "StringListFile.h"

#include "platform/FdGuard.h"
#include "AtomicSave.h"
#include "FileBytes.h"
#include "FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void ThrowOpen(const std::string& path, int errorNumber)
{
    throw FileError::FromErrno(kCannotOpen, path, errorNumber);
}

} // namespace

namespace detail {

int ReadWholeFile(const std::string& path, std::string& bytes)
{
    FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;

    // The size is a hint: the file may change while we read, and special
    // files report 0. The bytes come through a small buffer and are
    // appended, so the string is never filled with zeros first.
    bytes.clear();
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // A regular file gives less than asked only at its end: no further
        // read just to hear that.
        if (static_cast<std::size_t>(n) < sizeof chunk && S_ISREG(st.st_mode))
            break;
    }
    return 0;
}

} // namespace detail

void LoadFromFile(StringList& list, const std::string& path)
{
    std::string bytes;
    if (int error = detail::ReadWholeFile(path, bytes))
        ThrowOpen(path, error);
    // A zero byte ends the text.
    std::size_t end = bytes.find('\0');
    if (end == std::string::npos)
        end = bytes.size();

    StringList lines;
    const char* data = bytes.data();
    std::size_t start = 0;
    for (std::size_t i = 0; i < end; ++i) {
        char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(data + start, i - start);
        if (c == '\r' && i + 1 < end && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A final line break adds no empty line.
    if (start < end)
        lines.emplace_back(data + start, end - start);
    list = std::move(lines);
}

void SaveToFile(const StringList& list, const std::string& path)
{
    std::size_t total = 0;
    for (const std::string& line : list)
        total += line.size() + 2;
    std::string bytes;
    bytes.reserve(total);
    for (const std::string& line : list) {
        bytes += line;
        bytes += "\r\n";
    }
    WriteFileAtomically(path, bytes);
}

} // namespace platform
