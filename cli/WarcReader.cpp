/*
 * Turns an archive's file bytes into records and picks apart the HTTP payloads in them.
 * ArchiveBytes reads raw blocks into in_, copies or inflates them into out_, and hands out views
 * of that buffer through Peek and Consume. RecordReader sits on top: Next parses a header,
 * AppendBlock and EndRecord take the block, and Next must not be called before EndRecord has
 * finished the record. Faults stay in ArchiveBytes until Resync calls Recover and searches for the
 * next version line. The free functions at the end work on bytes already in memory and share no
 * state.
 */
#include "cli/WarcReader.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include "platform/FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli::warc {

namespace {

constexpr std::size_t kInputBlock = 256 * 1024;
constexpr std::size_t kStreamBlock = 256 * 1024;
constexpr std::size_t kLookBack = 64 * 1024;
constexpr std::string_view kGzipMagic = "\x1F\x8B\x08";

// ASCII only and independent of the locale; bytes from 0x80 up pass unchanged, and one byte gives
// one byte, which ReadHttpHead needs to use offsets in a lowered copy on the original.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string Lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The header fields of `lines` (CR LF or LF separated, no empty line), with
// continuation lines joined; false when a line has no ':'.
bool ReadFields(std::string_view lines, std::vector<std::pair<std::string_view, std::string>>& fields)
{
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A folded line is joined with one space: "A: b" followed by " c" gives A the value "b c".
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !fields.empty()) {
            fields.back().second += ' ';
            fields.back().second += Trimmed(line);
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        // The name is a view into lines, the value a copy, since joining has to change it; callers
        // must use the names while that buffer still stands.
        fields.emplace_back(Trimmed(line.substr(0, colon)), std::string(Trimmed(line.substr(colon + 1))));
    }
    return true;
}

// Eighteen digits at most, so the value stays below 10^18 and the multiplication cannot overflow.
// Signs, blanks and an empty text are refused.
bool ParseLength(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

const char* InflateReason(int status)
{
    switch (status) {
    case ISAL_INVALID_WRAPPER:
        return "not a gzip header";
    case ISAL_UNSUPPORTED_METHOD:
        return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
        return "incorrect data check";
    case ISAL_INVALID_LOOKBACK:
        return "invalid distance too far back";
    default:
        return "invalid deflate data";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// ArchiveBytes
// ---------------------------------------------------------------------------

ArchiveBytes::ArchiveBytes(int fd) : fd_(fd), in_(kInputBlock + kLookBack), out_(kStreamBlock) {}

ArchiveBytes::~ArchiveBytes() = default;

// The header only declares inflate_state, so the delete has to stand here, where igzip_lib.h gives
// the full type.
void ArchiveBytes::Inflater::operator()(inflate_state* state) const { delete state; }

bool ArchiveBytes::ReadInput()
{
    if (inputEnd_)
        return false;
    // The last bytes read stay, for Recover to look for a member in.
    if (const std::size_t drop = inPos_ > kLookBack ? inPos_ - kLookBack : 0; drop > 0) {
        // inOffset_ rises by what inEnd_ and inPos_ lose, so inOffset_ + inPos_ names the same
        // file byte as before: with inPos_ at 100000, 34464 bytes go and inPos_ becomes 65536.
        std::memmove(in_.data(), in_.data() + drop, inEnd_ - drop);
        inOffset_ += drop;
        inEnd_ -= drop;
        inPos_ -= drop;
    }
    // A full buffer would make read ask for zero bytes, and its 0 would be taken for the end of
    // the file.
    if (inEnd_ == in_.size())
        in_.resize(in_.size() * 2);
    for (;;) {
        const ssize_t n = ::read(fd_, in_.data() + inEnd_, in_.size() - inEnd_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Recover tells a read error from a broken member by the words "Cannot read" at the
            // start, so the two must change together.
            fault_ = "Cannot read: " + platform::SystemReason(errno);
            inputEnd_ = true;
            return false;
        }
        if (n == 0) {
            inputEnd_ = true;
            return false;
        }
        inEnd_ += static_cast<std::size_t>(n);
        return true;
    }
}

void ArchiveBytes::StartMember()
{
    if (!inflater_) {
        inflater_.reset(new inflate_state);
        ::isal_inflate_init(inflater_.get());
    } else {
        ::isal_inflate_reset(inflater_.get());
    }
    inflater_->crc_flag = ISAL_GZIP; // the gzip header and trailer read and checked too
    inMember_ = true;
    memberFileOffset_ = inOffset_ + inPos_;
    // The member's first byte will follow the stream bytes still waiting in out_: with offset_ at
    // 1000 and 200 bytes waiting, it is recorded at stream offset 1200.
    members_.emplace_back(offset_ + (outEnd_ - outPos_), memberFileOffset_);
}

void ArchiveBytes::Inflate()
{
    if (!inMember_) {
        // Input that runs out between members is the stream's proper end and sets no fault of its
        // own; the same inside a member, below, is a truncation.
        if (inPos_ == inEnd_ && !ReadInput())
            return;
        StartMember();
    }
    if (inPos_ == inEnd_ && !ReadInput()) {
        if (fault_.empty())
            fault_ = "truncated gzip member";
        return;
    }
    inflate_state& z = *inflater_;
    z.next_in = reinterpret_cast<std::uint8_t*>(in_.data() + inPos_);
    z.avail_in = static_cast<std::uint32_t>(std::min<std::size_t>(inEnd_ - inPos_, UINT32_MAX));
    z.next_out = reinterpret_cast<std::uint8_t*>(out_.data() + outEnd_);
    z.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(out_.size() - outEnd_, UINT32_MAX));
    const std::uint8_t* const inBefore = z.next_in;
    const std::uint8_t* const outBefore = z.next_out;
    const int status = ::isal_inflate(&z);
    inPos_ += static_cast<std::size_t>(z.next_in - inBefore);
    outEnd_ += static_cast<std::size_t>(z.next_out - outBefore);
    // ISAL_NEED_DICT is not negative, so it is tested by name; the other non-negative codes, such
    // as more input wanted, are not errors.
    if (status < 0 || status == ISAL_NEED_DICT)
        fault_ = std::string("broken gzip member: ") + InflateReason(status);
    else if (z.block_state == ISAL_BLOCK_FINISH)
        inMember_ = false;
}

// Brings out_ to want unread bytes, or stops at the end or a fault. Bytes inflated before a fault
// stay readable, so a record lying wholly before the break is still given.
bool ArchiveBytes::Fill(std::size_t want)
{
    while (outEnd_ - outPos_ < want && fault_.empty()) {
        if (!decided_) {
            while (inEnd_ - inPos_ < 2 && ReadInput()) {
            }
            decided_ = true;
            gzip_ = std::string_view(in_.data() + inPos_, inEnd_ - inPos_).substr(0, 2) == kGzipMagic.substr(0, 2);
        }
        // Room after the bytes not yet given.
        if (out_.size() - outEnd_ < kStreamBlock / 4 || out_.size() - outPos_ < want) {
            // Views from an earlier Peek die here. Fewer than want bytes are waiting, so after the
            // move and the resize at least 64 KiB are free and the pass has room for output.
            std::memmove(out_.data(), out_.data() + outPos_, outEnd_ - outPos_);
            outEnd_ -= outPos_;
            outPos_ = 0;
            if (out_.size() < want + kStreamBlock / 4)
                out_.resize(want + kStreamBlock / 4);
        }
        const std::size_t before = outEnd_;
        if (gzip_) {
            Inflate();
            // The end needs all four signs: a pass without output may only have read a gzip header
            // or an empty member, with more to come.
            if (outEnd_ == before && !inMember_ && inputEnd_ && inPos_ == inEnd_)
                return false;
            continue;
        }
        if (inPos_ == inEnd_ && !ReadInput())
            return false;
        const std::size_t n = std::min(inEnd_ - inPos_, out_.size() - outEnd_);
        std::memcpy(out_.data() + outEnd_, in_.data() + inPos_, n);
        inPos_ += n;
        outEnd_ += n;
    }
    return outEnd_ - outPos_ >= want;
}

std::string_view ArchiveBytes::Peek(std::size_t want)
{
    if (outEnd_ - outPos_ < want)
        Fill(want);
    return {out_.data() + outPos_, outEnd_ - outPos_};
}

void ArchiveBytes::Consume(std::size_t n)
{
    outPos_ += n;
    offset_ += n;
}

void ArchiveBytes::Recover()
{
    if (fault_.empty())
        return;
    // Bytes not yet given are dropped but still counted, so stream offsets never fall back and
    // members_ stays sorted.
    offset_ += outEnd_ - outPos_;
    outPos_ = outEnd_ = 0;
    if (!gzip_ || fault_.rfind("Cannot read", 0) == 0) {
        inPos_ = inEnd_;
        fault_.clear();
        return; // the stream ends
    }
    fault_.clear();
    // The search goes back because the inflater may have run past the start of the next member.
    // Beginning one byte after the broken start avoids finding the same member: a start of 9000
    // with inOffset_ 5000 gives inPos_ 4001; a start of 1000 gives 0, the oldest byte held.
    inMember_ = false;
    // The next member: its magic after the broken member's first byte (or
    // in the bytes still at hand, when it began long before).
    inPos_ = static_cast<std::size_t>(std::max(memberFileOffset_ + 1, inOffset_) - inOffset_);
    for (;;) {
        const std::string_view input(in_.data() + inPos_, inEnd_ - inPos_);
        const std::size_t at = input.find(kGzipMagic);
        if (at != std::string_view::npos) {
            // A match may be chance bytes inside compressed data; should it fault, Resync calls
            // Recover again, which searches from one byte after it.
            inPos_ += at;
            return;
        }
        // Two bytes stay, since the three-byte magic may lie across two reads.
        inPos_ = inEnd_ - std::min<std::size_t>(inEnd_ - inPos_, kGzipMagic.size() - 1);
        if (!ReadInput()) {
            inPos_ = inEnd_;
            fault_.clear();
            return;
        }
    }
}

std::int64_t ArchiveBytes::MemberAt(std::uint64_t offset) const
{
    for (const auto& [streamOffset, fileOffset] : members_) {
        if (streamOffset == offset)
            return static_cast<std::int64_t>(fileOffset);
        if (streamOffset > offset)
            break;
    }
    return -1;
}

void ArchiveBytes::ForgetBefore(std::uint64_t offset)
{
    // A member that begins exactly at offset stays, because PlaceOf still needs it for the record
    // that starts there.
    while (!members_.empty() && members_.front().first < offset)
        members_.pop_front();
}

// ---------------------------------------------------------------------------
// RecordReader
// ---------------------------------------------------------------------------

std::string RecordReader::PlaceOf(std::uint64_t offset) const
{
    if (!bytes_.Gzipped())
        return "offset " + std::to_string(offset);
    const std::int64_t member = bytes_.MemberAt(offset);
    return member >= 0 ? "offset " + std::to_string(member) : "uncompressed offset " + std::to_string(offset);
}

// Common exit for a refused record: Next returns its Step, EndRecord uses only what it stores.
// resync_ makes the following Next search for a version line, and the zeroed blockLeft_ leaves
// AppendBlock nothing to give.
RecordReader::Step RecordReader::Bad(std::uint64_t at, std::string reason)
{
    badPlace_ = PlaceOf(at);
    badReason_ = std::move(reason);
    resync_ = true;
    blockLeft_ = 0;
    return Step::Bad;
}

bool RecordReader::Resync()
{
    constexpr std::string_view kVersions[] = {"WARC/1.0\r\n", "WARC/1.1\r\n"};
    constexpr std::size_t kKeep = 9; // a version line less one byte
    char before = '\0';
    if (!bytes_.Fault().empty()) {
        bytes_.Recover();
    } else if (!bytes_.Peek(1).empty()) {
        // Steps over one byte, so that a header Next has just refused is not found again at the
        // same spot; the byte is kept to judge whether the next one starts a line.
        before = bytes_.Peek(1)[0];
        bytes_.Consume(1);
    }
    for (;;) {
        const std::string_view v = bytes_.Peek(kStreamBlock / 2);
        for (std::size_t at = v.find("WARC/1."); at != std::string_view::npos; at = v.find("WARC/1.", at + 1)) {
            const bool lineStart = (at == 0 ? before : v[at - 1]) == '\n';
            // A member start counts as a line start, since the stream byte before it belongs to
            // another member and need not be LF.
            if ((lineStart || bytes_.MemberAt(bytes_.Offset() + at) >= 0) &&
                (v.substr(at, 10) == kVersions[0] || v.substr(at, 10) == kVersions[1])) {
                bytes_.Consume(at);
                return true;
            }
        }
        const bool ended = v.size() < kStreamBlock / 2;
        // Nine bytes stay in case a ten-byte version line is cut by the window: of 131072 bytes
        // seen, 131063 are passed.
        const std::size_t skip = ended ? v.size() : v.size() - kKeep;
        if (skip > 0) {
            before = v[skip - 1];
            bytes_.Consume(skip);
        }
        if (ended) {
            if (bytes_.Fault().empty())
                return false;
            bytes_.Recover();
        }
    }
}

RecordReader::Step RecordReader::Next(RecordHead& head)
{
    if (resync_) {
        resync_ = false;
        if (!Resync())
            return Step::End;
    }
    // Blank lines between records are let pass.
    for (std::string_view v = bytes_.Peek(1); !v.empty() && (v[0] == '\r' || v[0] == '\n'); v = bytes_.Peek(1))
        bytes_.Consume(1);
    const std::uint64_t start = bytes_.Offset();
    bytes_.ForgetBefore(start);
    std::size_t want = 4096;
    std::string_view v;
    std::size_t headerEnd = std::string_view::npos;
    for (;;) {
        v = bytes_.Peek(want);
        if (v.empty()) {
            if (!bytes_.Fault().empty())
                return Bad(start, bytes_.Fault());
            return Step::End;
        }
        // Compared over the bytes there are, so a file ending in "WAR" passes here and is reported
        // as truncated below.
        if (v.substr(0, 5) != std::string_view("WARC/").substr(0, std::min<std::size_t>(5, v.size())))
            return Bad(start, "broken record header: it does not begin with WARC/1.0 or WARC/1.1");
        headerEnd = v.find("\r\n\r\n");
        if (headerEnd != std::string_view::npos)
            break;
        if (v.size() < want)
            return Bad(start, bytes_.Fault().empty() ? "truncated record: the file ends in its header" : bytes_.Fault());
        if (want >= kMostHeader)
            return Bad(start, "broken record header: longer than 64 KiB");
        want = std::min(want * 4, kMostHeader);
    }
    const std::string_view header = v.substr(0, headerEnd);
    const std::size_t firstEnd = header.find("\r\n");
    const std::string_view version = header.substr(0, firstEnd);
    if (version != "WARC/1.0" && version != "WARC/1.1")
        return Bad(start, "broken record header: it does not begin with WARC/1.0 or WARC/1.1");
    // The names point into Peek's buffer: no Peek may come before the loop below is done with
    // them.
    std::vector<std::pair<std::string_view, std::string>> fields;
    if (firstEnd != std::string_view::npos && !ReadFields(header.substr(firstEnd + 2), fields))
        return Bad(start, "broken record header: a line without ':'");
    // Cleared only now: after an earlier Bad, head still holds what the caller passed. When a
    // field is repeated, the last one counts.
    head = RecordHead();
    head.start = start;
    bool haveLength = false;
    for (auto& [name, value] : fields) {
        if (SameNoCase(name, "Content-Length")) {
            if (!ParseLength(value, head.contentLength))
                return Bad(start, "broken record header: Content-Length '" + value + "' is not a number");
            haveLength = true;
        } else if (SameNoCase(name, "WARC-Type")) {
            head.type = std::move(value);
        } else if (SameNoCase(name, "WARC-Target-URI")) {
            head.targetUri = std::move(value);
        } else if (SameNoCase(name, "WARC-Date")) {
            head.date = std::move(value);
        } else if (SameNoCase(name, "WARC-Record-ID")) {
            head.recordId = std::move(value);
        } else if (SameNoCase(name, "Content-Type")) {
            head.contentType = std::move(value);
        }
    }
    if (!haveLength)
        return Bad(start, "broken record header: no Content-Length");
    // WARC 1.0 wrote the URI in angle brackets; 1.1 does not.
    if (head.targetUri.size() >= 2 && head.targetUri.front() == '<' && head.targetUri.back() == '>')
        head.targetUri = head.targetUri.substr(1, head.targetUri.size() - 2);
    head.place = PlaceOf(start);
    bytes_.Consume(headerEnd + 4);
    blockLeft_ = blockLength_ = head.contentLength;
    recordStart_ = start;
    return Step::Record;
}

std::size_t RecordReader::AppendBlock(std::string& to, std::size_t n)
{
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, blockLeft_));
    std::size_t got = 0;
    while (got < n) {
        // Peek(1) returns all that is waiting, so the block is copied in large pieces without
        // being gathered in out_ first.
        const std::string_view v = bytes_.Peek(1);
        if (v.empty())
            break;
        const std::size_t take = std::min(v.size(), n - got);
        to.append(v.data(), take);
        bytes_.Consume(take);
        got += take;
    }
    blockLeft_ -= got;
    return got;
}

std::string RecordReader::CutShortReason() const
{
    if (!bytes_.Fault().empty())
        return bytes_.Fault();
    return "truncated record: " + std::to_string(blockLength_ - blockLeft_) + " of its " +
           std::to_string(blockLength_) + " bytes";
}

bool RecordReader::EndRecord()
{
    while (blockLeft_ > 0) {
        const std::string_view v = bytes_.Peek(1);
        if (v.empty()) {
            // The reason is built before Bad runs, which sets blockLeft_ to 0 and so would spoil
            // the count.
            Bad(recordStart_, CutShortReason());
            return false;
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(v.size(), blockLeft_));
        bytes_.Consume(take);
        blockLeft_ -= take;
    }
    const std::string_view end = bytes_.Peek(4);
    if (end.substr(0, 4) == "\r\n\r\n") {
        bytes_.Consume(4);
        return true;
    }
    if (end.size() < 4 && !bytes_.Fault().empty())
        Bad(recordStart_, bytes_.Fault());
    else if (end.size() < 4)
        Bad(recordStart_, "truncated record: the file ends before its closing CR LF CR LF");
    else
        Bad(recordStart_, "broken record: no CR LF CR LF after its Content-Length bytes");
    return false;
}

// ---------------------------------------------------------------------------
// HTTP payloads
// ---------------------------------------------------------------------------

HttpHead ReadHttpHead(std::string_view bytes)
{
    HttpHead head;
    std::size_t end = bytes.find("\r\n\r\n");
    std::size_t endLength = 4;
    // The earlier of the two empty-line forms ends the header; npos is the largest value, so a
    // lone one wins as well.
    if (const std::size_t lf = bytes.find("\n\n"); lf < end) {
        end = lf;
        endLength = 2;
    }
    if (end == std::string_view::npos || bytes.substr(0, 5) != "HTTP/")
        return head;
    const std::string_view text = bytes.substr(0, end);
    const std::size_t lineEnd = text.find('\n');
    std::string_view status = Trimmed(text.substr(0, lineEnd));
    const std::size_t space = status.find(' ');
    if (space == std::string_view::npos)
        return head;
    status = Trimmed(status.substr(space + 1));
    // find_first_not_of gives npos when all are digits, which passes. "200 OK" gives 3 and 200 is
    // read; "20x" gives 2 and is refused.
    if (status.size() < 3 || status.find_first_not_of("0123456789") < 3)
        return head;
    head.status = (status[0] - '0') * 100 + (status[1] - '0') * 10 + (status[2] - '0');
    std::vector<std::pair<std::string_view, std::string>> fields;
    if (lineEnd != std::string_view::npos && !ReadFields(text.substr(lineEnd + 1), fields))
        return head;
    for (const auto& [name, value] : fields) {
        if (SameNoCase(name, "Content-Type")) {
            const std::string lowered = Lowered(value);
            head.mediaType = std::string(Trimmed(std::string_view(lowered).substr(0, lowered.find(';'))));
            // Searched in the lowered copy but cut from value, keeping the charset's own case:
            // text/html; Charset="UTF-8" gives media type text/html and charset UTF-8. Without a
            // ';' the search starts at npos and finds nothing.
            for (std::size_t at = lowered.find("charset", lowered.find(';')); at != std::string::npos;
                 at = lowered.find("charset", at + 1)) {
                std::string_view rest = Trimmed(std::string_view(value).substr(at + 7));
                if (rest.empty() || rest.front() != '=')
                    continue;
                rest = Trimmed(rest.substr(1));
                if (!rest.empty() && (rest.front() == '"' || rest.front() == '\''))
                    rest.remove_prefix(1);
                head.charset = std::string(rest.substr(0, rest.find_first_of("\"'; \t,")));
                break;
            }
        } else if (SameNoCase(name, "Transfer-Encoding")) {
            head.chunked = Lowered(value).find("chunked") != std::string::npos;
        } else if (SameNoCase(name, "Content-Encoding")) {
            head.contentEncoding = Lowered(value);
        }
    }
    head.length = end + endLength;
    head.valid = true;
    return head;
}

bool LooksLikeHtml(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    while (!bytes.empty() && (bytes[0] == ' ' || bytes[0] == '\t' || bytes[0] == '\n' || bytes[0] == '\r' ||
                              bytes[0] == '\f'))
        bytes.remove_prefix(1);
    if (bytes.substr(0, 4) == "<!--")
        return true;
    static constexpr std::string_view kStarts[] = {"<!doctype html", "<html", "<head", "<script", "<iframe", "<h1",
                                                   "<div", "<font", "<table", "<a", "<style", "<title", "<b",
                                                   "<body", "<br", "<p"};
    for (const std::string_view start : kStarts) {
        // One byte more than the tag name must be there, so that "<b" does not match "<bdi>" nor
        // "<p" match "<pre>".
        if (bytes.size() <= start.size() || !SameNoCase(bytes.substr(0, start.size()), start))
            continue;
        const char after = bytes[start.size()];
        if (after == ' ' || after == '>' || after == '\t' || after == '\n' || after == '\r' || after == '/')
            return true;
    }
    return false;
}

// Chunking wraps the bytes that Content-Encoding made, so a body with both goes through here
// before DecodeContent. On false, body holds the chunks read so far. For example 4, CR LF, Wiki,
// CR LF, 0, CR LF gives Wiki.
bool Unchunk(std::string_view chunked, std::string& body)
{
    body.clear();
    for (;;) {
        const std::size_t lineEnd = chunked.find('\n');
        if (lineEnd == std::string_view::npos)
            return false;
        std::string_view sizeText = Trimmed(chunked.substr(0, lineEnd));
        sizeText = Trimmed(sizeText.substr(0, sizeText.find(';')));
        // Chunk extensions after ';' are gone by now; fifteen hex digits keep size below 2^60, so
        // it cannot overflow.
        if (sizeText.empty() || sizeText.size() > 15)
            return false;
        std::uint64_t size = 0;
        for (const char c : sizeText) {
            const char l = Lower(c);
            if (l >= '0' && l <= '9')
                size = size * 16 + static_cast<std::uint64_t>(l - '0');
            else if (l >= 'a' && l <= 'f')
                size = size * 16 + static_cast<std::uint64_t>(l - 'a' + 10);
            else
                return false;
        }
        chunked.remove_prefix(lineEnd + 1);
        if (size == 0)
            return true; // trailer fields, if any, are not needed
        if (chunked.size() < size)
            return false;
        body.append(chunked.substr(0, size));
        chunked.remove_prefix(size);
        if (chunked.substr(0, 2) == "\r\n")
            chunked.remove_prefix(2);
        else if (chunked.substr(0, 1) == "\n")
            chunked.remove_prefix(1);
        else
            return false;
    }
}

std::string DecodeContent(std::string_view encoding, std::string_view bytes, std::uint64_t most, std::string& body)
{
    body.clear();
    if (encoding.empty() || encoding == "identity") {
        body.assign(bytes);
        return {};
    }
    // zlib reads the gzip wrapper when 16 is added to the window bits; a negative value means raw
    // deflate without a wrapper. A first byte of 0x78 has the low half 8, the zlib method, so it
    // is read as zlib.
    int windowBits = 0;
    if (encoding == "gzip" || encoding == "x-gzip")
        windowBits = 16 + MAX_WBITS;
    else if (encoding == "deflate")
        windowBits = bytes.size() >= 2 && (bytes[0] & 0x0F) == 8 ? MAX_WBITS : -MAX_WBITS; // zlib or raw
    else
        return "content encoding '" + std::string(encoding) + "' is not read";
    z_stream z{};
    if (::inflateInit2(&z, windowBits) != Z_OK)
        throw std::bad_alloc();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string reason;
    char chunk[64 * 1024];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int status = ::inflate(&z, Z_NO_FLUSH);
        body.append(chunk, sizeof chunk - z.avail_out);
        // Tested after each piece of at most 64 KiB, so a small input that inflates hugely is
        // stopped after at most one piece too many.
        if (body.size() > most) {
            reason = "page of more than " + std::to_string(most) + " bytes once decoded is over --max-size";
            break;
        }
        if (status == Z_STREAM_END)
            break;
        // z has no destructor, so its memory must be given back before the throw.
        if (status == Z_MEM_ERROR) {
            ::inflateEnd(&z);
            throw std::bad_alloc();
        }
        // Input that ends early gives Z_BUF_ERROR once no progress is possible, so a cut page ends
        // here instead of looping.
        if (status != Z_OK) {
            reason = "broken " + std::string(encoding) + " content encoding";
            break;
        }
    }
    ::inflateEnd(&z);
    return reason;
}

} // namespace cli::warc
