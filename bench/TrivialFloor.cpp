// The least an HTML-to-text conversion of one file can cost: one streaming
// pass with 256 KiB buffers and plain read and write calls that drops every
// stretch from '<' to the next '>', collapses runs of blanks and cuts lines
// after every WIDTH characters, counting UTF-8 characters (a continuation
// byte does not count), each line ended with CR LF.
//
//   trivial-floor INPUT OUTPUT [WIDTH]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBuffer = 256 * 1024;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: trivial-floor INPUT OUTPUT [WIDTH]\n");
        return 2;
    }
    const long width = argc > 3 ? std::atol(argv[3]) : 75;
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        std::fprintf(stderr, "trivial-floor: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) {
        std::fprintf(stderr, "trivial-floor: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    static char input[kBuffer];
    static char output[kBuffer + 8];
    std::size_t used = 0;
    bool inTag = false, afterBlank = false;
    long length = 0;
    for (;;) {
        const ssize_t got = ::read(in, input, kBuffer);
        if (got < 0) {
            std::fprintf(stderr, "trivial-floor: %s: %s\n", argv[1], std::strerror(errno));
            return 1;
        }
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char c = static_cast<unsigned char>(input[i]);
            if (inTag) {
                inTag = c != '>';
                continue;
            }
            if (c == '<') {
                inTag = true;
                continue;
            }
            if (c == ' ') {
                if (afterBlank)
                    continue;
                afterBlank = true;
            } else {
                afterBlank = false;
            }
            if ((c & 0xC0) != 0x80) { // a character begins
                if (length >= width) {
                    output[used++] = '\r';
                    output[used++] = '\n';
                    length = 0;
                }
                ++length;
            }
            output[used++] = static_cast<char>(c);
            if (used >= kBuffer) {
                if (!WriteAll(out, output, used))
                    return 1;
                used = 0;
            }
        }
    }
    output[used++] = '\r';
    output[used++] = '\n';
    if (!WriteAll(out, output, used) || ::close(out) != 0) {
        std::fprintf(stderr, "trivial-floor: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    ::close(in);
    return 0;
}
