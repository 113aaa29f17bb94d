#pragma once
// Reading web archives (WARC 1.0 and 1.1) record by record, as a stream:
// a record's block is read in pieces by its caller, so an archive of any
// size, and a record of any size, is never held whole.
//
// An archive is plain, or gzipped: one gzip member per record (as crawlers
// write them), or one for the whole file, or any mix; members follow each
// other and are inflated as one stream.
//
// Places. A record is named by its offset in the file; in a gzipped file,
// by the offset of the gzip member it begins, or, when it begins inside a
// member (a whole-file gzip), by its offset in the inflated stream, said as
// "uncompressed offset N".
//
// Faults. A broken record header, a broken or truncated gzip member and a
// record cut short by the end of the file are reported with the record's
// place and a reason; reading goes on from the next record found: the next
// line "WARC/1.0" or "WARC/1.1" at the start of a line or of a gzip member
// (after a broken gzip member, from the next member found in the file).
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct inflate_state;

namespace cli::warc {

// The bytes of an archive file, inflated when it is gzipped.
class ArchiveBytes {
public:
    // Reads the open file `fd` (not owned, not closed) from where it stands.
    explicit ArchiveBytes(int fd);
    ~ArchiveBytes();
    ArchiveBytes(const ArchiveBytes&) = delete;
    ArchiveBytes& operator=(const ArchiveBytes&) = delete;

    // At least `want` bytes from the current offset when the stream holds
    // them; fewer at its end or at a fault. Valid until the next call.
    std::string_view Peek(std::size_t want);
    // Moves past `n` bytes, no more than Peek gave.
    void Consume(std::size_t n);
    // The offset of the next byte in the (inflated) stream.
    std::uint64_t Offset() const { return offset_; }

    // The reason the stream stopped before the file's end ("" when it did
    // not): a gzip member that is broken or cut short, or a read error.
    const std::string& Fault() const { return fault_; }
    // Clears a fault and goes on from the next gzip member found in the file
    // (for a read error: gives up, the stream ends).
    void Recover();
    // Whether a gzip member begins at stream offset `offset`, and where in
    // the file (-1 when none, or the file is plain).
    std::int64_t MemberAt(std::uint64_t offset) const;
    bool Gzipped() const { return gzip_; }
    // Forgets the member starts before `offset`.
    void ForgetBefore(std::uint64_t offset);

private:
    bool Fill(std::size_t want);
    bool ReadInput();
    void Inflate();
    void StartMember();

    int fd_;
    bool decided_ = false;
    bool gzip_ = false;
    bool inputEnd_ = false;
    std::string fault_;
    // Raw bytes of the file: in_[inPos_, inEnd_) stands at file offset
    // inOffset_ + inPos_.
    std::vector<char> in_;
    std::size_t inPos_ = 0, inEnd_ = 0;
    std::uint64_t inOffset_ = 0;
    // Stream bytes: out_[outPos_, outEnd_) begins at stream offset offset_.
    std::vector<char> out_;
    std::size_t outPos_ = 0, outEnd_ = 0;
    std::uint64_t offset_ = 0;
    // ISA-L's inflate, three times as fast as zlib's: an archive inflates on
    // one thread while the pages convert on the others.
    struct Inflater {
        void operator()(inflate_state* state) const;
    };
    std::unique_ptr<inflate_state, Inflater> inflater_;
    bool inMember_ = false;
    std::uint64_t memberFileOffset_ = 0;
    std::deque<std::pair<std::uint64_t, std::uint64_t>> members_; // (stream offset, file offset)
};

// The named fields of a record header that a reader of pages uses.
struct RecordHead {
    std::uint64_t start = 0;        // stream offset of its "WARC/" line
    std::string place;              // "offset N" or "uncompressed offset N"
    std::string type;               // WARC-Type
    std::string targetUri;          // WARC-Target-URI
    std::string date;               // WARC-Date
    std::string recordId;           // WARC-Record-ID
    std::string contentType;        // Content-Type
    std::uint64_t contentLength = 0;
};

class RecordReader {
public:
    explicit RecordReader(ArchiveBytes& bytes) : bytes_(bytes) {}

    enum class Step { Record, Bad, End };
    // The next record's header. On Record the block follows (AppendBlock,
    // then EndRecord); on Bad, BadPlace and BadReason tell what went wrong,
    // and the next call goes on after it.
    Step Next(RecordHead& head);
    // Appends up to `n` more bytes of the block to `to`; fewer only at its
    // end or where the archive is cut short. The count appended.
    std::size_t AppendBlock(std::string& to, std::size_t n);
    std::uint64_t BlockLeft() const { return blockLeft_; }
    // Skips what is left of the block and reads the record's end (CR LF CR
    // LF). False, with BadReason set, when the record is cut short or does
    // not end there.
    bool EndRecord();

    const std::string& BadPlace() const { return badPlace_; }
    const std::string& BadReason() const { return badReason_; }

    static constexpr std::size_t kMostHeader = 64 * 1024;

private:
    std::string PlaceOf(std::uint64_t offset) const;
    bool Resync();
    Step Bad(std::uint64_t at, std::string reason);
    std::string CutShortReason() const;

    ArchiveBytes& bytes_;
    std::uint64_t blockLeft_ = 0;
    std::uint64_t blockLength_ = 0;
    std::uint64_t recordStart_ = 0;
    bool resync_ = false;
    std::string badPlace_;
    std::string badReason_;
};

// What the HTTP header of a response record says of its payload.
struct HttpHead {
    bool valid = false;        // a status line and header fields were found
    int status = 0;
    std::string mediaType;     // Content-Type without parameters, lower case ("" when none)
    std::string charset;       // its charset parameter ("" when none)
    bool chunked = false;      // Transfer-Encoding: chunked
    std::string contentEncoding; // lower case ("" or "identity" when none)
    std::size_t length = 0;    // bytes of the header, its empty line included
};

// Reads the HTTP response header at the start of `bytes` (a record block's
// first bytes); `valid` stays false when no complete header is there.
HttpHead ReadHttpHead(std::string_view bytes);

// Whether the first bytes of a payload with no media type look like HTML:
// after blanks (and a UTF-8 byte-order mark), a tag that begins an HTML
// document ("<!DOCTYPE HTML", "<html", "<head", "<body", "<p", "<div", ...)
// or a comment, in any case.
bool LooksLikeHtml(std::string_view bytes);

// The body of a chunked transfer; false when it is not well formed.
bool Unchunk(std::string_view chunked, std::string& body);

// `bytes` inflated from a gzip or deflate content encoding into `body`,
// at most `most` bytes; returns "" or the reason it failed.
std::string DecodeContent(std::string_view encoding, std::string_view bytes, std::uint64_t most, std::string& body);

} // namespace cli::warc
