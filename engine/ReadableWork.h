#pragma once
// What reading a page costs the parser of readable text (Readable.h),
// counted rather than timed, for the tests and the fuzz target: a clock
// says little about a page of a few kilobytes, and nothing steady on a
// shared machine.
//
// libxml2 reads a page in pieces, and looks again through what it holds
// unread whenever its look-ahead for the end of a tag or a comment starts
// over. The work counted is every byte given to the parser, every byte it
// looks through again and every byte it moves when it lets go of what it
// has read; the reading stays linear in the size of the page as long as
// that work does.
#include <cstddef>
#include <cstdint>

namespace engine::readable {

// The work of the readable conversions of this thread so far, in bytes.
std::uint64_t ParserWork();

// While it lives, the readable conversions that this thread begins give the
// parser pieces of at least `bytes` (64 KiB otherwise), so that a page of a
// few kilobytes is read in as many pieces as one of many megabytes.
class ScopedParserPiece {
public:
    explicit ScopedParserPiece(std::size_t bytes);
    ~ScopedParserPiece();
    ScopedParserPiece(const ScopedParserPiece&) = delete;
    ScopedParserPiece& operator=(const ScopedParserPiece&) = delete;

private:
    std::size_t previous_;
};

} // namespace engine::readable
