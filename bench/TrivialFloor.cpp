// The least an HTML-to-text conversion of one file can cost: read the file,
// drop every stretch from '<' to the next '>' and cut what is left into
// lines of a fixed width, in one pass, and write the lines with CR LF.
//
//   trivial-floor INPUT OUTPUT [WIDTH]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadAll(const char* path, std::string& bytes)
{
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    ::fstat(fd, &st);
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    ::close(fd);
    return true;
}

bool WriteAll(const char* path, const std::string& bytes)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: trivial-floor INPUT OUTPUT [WIDTH]\n");
        return 2;
    }
    const std::size_t width = argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3])) : 75;
    std::string in;
    if (!ReadAll(argv[1], in)) {
        std::fprintf(stderr, "trivial-floor: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::string out;
    out.reserve(in.size() + in.size() / width * 2 + 2);
    const char* p = in.data();
    const char* const end = p + in.size();
    std::size_t length = 0;
    while (p < end) {
        // Copy up to the next tag, cutting lines on the way.
        const char* open = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        const char* stop = open ? open : end;
        while (p < stop) {
            const std::size_t take = std::min(static_cast<std::size_t>(stop - p), width - length);
            out.append(p, take);
            p += take;
            length += take;
            if (length == width) {
                out += "\r\n";
                length = 0;
            }
        }
        if (!open)
            break;
        const char* close = static_cast<const char*>(std::memchr(open + 1, '>', static_cast<std::size_t>(end - open - 1)));
        p = close ? close + 1 : end;
    }
    out += "\r\n";
    if (!WriteAll(argv[2], out)) {
        std::fprintf(stderr, "trivial-floor: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
