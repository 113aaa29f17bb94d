#include "engine/OutputLines.h"
#include "engine/Sse2Scans.h"

#include <cstring>

namespace engine {

namespace {

constexpr std::size_t kPieceSize = 256 * 1024;

// Moves `p` over `chars` characters, or up to `end` if there are fewer;
// gives the number of characters it could not move over.
std::size_t Skip(platform::CodePage codePage, const unsigned char*& p, const unsigned char* const end,
                 std::size_t chars)
{
    if (codePage == platform::CodePage::Cp1251) {
        const std::size_t n = std::min(chars, static_cast<std::size_t>(end - p));
        p += n;
        return chars - n;
    }
#if VERDALO_SSE2_SCANS
    // The usual line: as many ASCII bytes as characters, looked at sixteen
    // at a time without a branch on them.
    if (chars >= 16 && static_cast<std::size_t>(end - p) >= chars + 15) {
        unsigned high = 0;
        std::size_t k = 0;
        for (; k + 16 <= chars; k += 16)
            high |= static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k))));
        if (k < chars)
            high |= static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)))) &
                    ((1u << (chars - k)) - 1);
        if (high == 0) {
            p += chars;
            return 0;
        }
    }
#endif
    while (chars > 0 && p < end) {
#if VERDALO_SSE2_SCANS
        // The ASCII bytes before the next other one, sixteen at most, at once.
        if (chars >= 16 && end - p >= 16) {
            const auto high =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
            const std::size_t ascii = high == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(high));
            p += ascii;
            chars -= ascii;
            if (high != 0) {
                p += platform::CharacterLength(codePage, p, end);
                --chars;
            }
            continue;
        }
#endif
        if (chars >= 8 && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080u) == 0) { // eight ASCII characters
                p += 8;
                chars -= 8;
                continue;
            }
        }
        p += *p < 0x80 ? 1 : platform::CharacterLength(codePage, p, end);
        --chars;
    }
    return chars;
}

// The offset `chars` characters after `pos` (or the end of the text).
std::size_t Advance(platform::CodePage codePage, std::string_view text, std::size_t pos, std::size_t chars)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = begin + pos;
    Skip(codePage, p, begin + text.size(), chars);
    return static_cast<std::size_t>(p - begin);
}

} // namespace

// ---------------------------------------------------------------------------
// LineCuts
// ---------------------------------------------------------------------------

LineCuts LineCuts::Fill(std::string_view text, WidthSource charsPerLine)
{
    // The cuts of FillWith, with the width read once for the characters the
    // line under way can still take: the reads in between may all give the
    // same value (another thread may change it at any moment, and is not
    // waited for), and eight ASCII characters move at once.
    LineCuts cuts;
    cuts.codePage_ = platform::ActiveCodePage();
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const unsigned char* p = begin;
    std::size_t start = 0;
    std::int64_t length = 0;
    while (p < end) {
        const std::int32_t width = charsPerLine();
        if (length >= width) {
            const auto at = static_cast<std::size_t>(p - begin);
            cuts.Cut(start, at, length, width);
            start = at;
            length = 0;
        }
        const std::size_t room = length < width ? static_cast<std::size_t>(width - length) : 1;
        length += static_cast<std::int64_t>(room - Skip(cuts.codePage_, p, end, room));
    }
    cuts.lastBegin_ = start;
    cuts.lastLength_ = static_cast<std::int32_t>(length);
    return cuts;
}

void LineCuts::Cut(std::size_t start, std::size_t at, std::int64_t length, std::int32_t width)
{
    // Lines of the same width follow one another in one run; a line of
    // another width starts a run, and a shorter line (the width changed
    // while it was filled) closes the run it ends.
    const std::size_t chars = width > 0 ? static_cast<std::size_t>(width) : 1;
    const bool full = static_cast<std::size_t>(length) == chars && length > 0;
    Run& run = runs_.back();
    if (full && run.chars == chars) {
        ++run.full;
    } else if (full && run.full == 0) {
        run.chars = chars;
        run.full = 1;
    } else if (full) {
        runs_.push_back(Run{start, chars, 1, false});
    } else {
        run.closed = true;
        runs_.push_back(Run{at, chars, 0, false});
    }
    ++lineCount_;
}

platform::StringList LineCuts::Lines(std::string_view text) const
{
    platform::StringList lines;
    lines.reserve(lineCount_);
    Cursor cursor(*this, text);
    std::string_view line;
    while (cursor.Next(line))
        lines.emplace_back(line);
    return lines;
}

void LineCuts::Cursor::Rewind()
{
    run_ = 0;
    pos_ = cuts_->runs_.front().begin;
    given_ = 0;
    runDone_ = false;
}

bool LineCuts::Cursor::Next(std::string_view& line)
{
    const std::vector<Run>& runs = cuts_->runs_;
    while (run_ < runs.size()) {
        const Run& run = runs[run_];
        if (given_ < run.full) {
            const std::size_t end = Advance(cuts_->codePage_, text_, pos_, run.chars);
            line = text_.substr(pos_, end - pos_);
            pos_ = end;
            ++given_;
            return true;
        }
        if (!runDone_) {
            runDone_ = true;
            if (run_ + 1 == runs.size()) {
                line = text_.substr(pos_);
                pos_ = text_.size();
                return true;
            }
            if (run.closed) {
                line = text_.substr(pos_, runs[run_ + 1].begin - pos_);
                return true;
            }
        }
        if (++run_ < runs.size()) {
            pos_ = runs[run_].begin;
            given_ = 0;
            runDone_ = false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// OutputLines
// ---------------------------------------------------------------------------

namespace {
const LineCuts& NoCuts()
{
    static const LineCuts none;
    return none;
}
} // namespace

platform::StringList LineText::ToList() const
{
    platform::StringList lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

std::size_t OutputLines::ByteSizeBound() const
{
    if (lineText_)
        return lineText_->text().size() + 2 * lineText_->size();
    if (!list_)
        return text_.size() + 2 * cuts_->LineCount();
    std::size_t total = 0;
    for (const std::string& line : *list_)
        total += line.size() + 2;
    return total;
}

platform::StringList OutputLines::ToList() const
{
    return list_ ? *list_ : lineText_ ? lineText_->ToList() : cuts_->Lines(text_);
}

OutputLines::Cursor::Cursor(const OutputLines& lines)
    : list_(lines.list_), lineText_(lines.lineText_), cuts_(lines.cuts_ ? *lines.cuts_ : NoCuts(), lines.text_)
{
}

void OutputLines::Cursor::Rewind()
{
    index_ = 0;
    cuts_.Rewind();
}

bool OutputLines::Cursor::Next(std::string_view& line)
{
    if (lineText_) {
        if (index_ == lineText_->size())
            return false;
        line = (*lineText_)[index_++];
        return true;
    }
    if (!list_)
        return cuts_.Next(line);
    if (index_ == list_->size())
        return false;
    line = (*list_)[index_++];
    return true;
}

// ---------------------------------------------------------------------------
// OutputBytes
// ---------------------------------------------------------------------------

void OutputBytes::Rewind()
{
    cursor_.Rewind();
    havePending_ = false;
    crlfDue_ = false;
}

bool OutputBytes::Next(std::string_view& piece)
{
    buffer_.clear();
    if (buffer_.capacity() < kPieceSize)
        buffer_.reserve(kPieceSize);
    if (crlfDue_) {
        buffer_ += "\r\n";
        crlfDue_ = false;
    }
    for (;;) {
        std::string_view line;
        if (havePending_) {
            line = pending_;
            havePending_ = false;
        } else if (!cursor_.Next(line)) {
            break;
        }
        if (buffer_.size() + line.size() + 2 <= kPieceSize) {
            buffer_ += line;
            buffer_ += "\r\n";
            continue;
        }
        if (!buffer_.empty()) {
            pending_ = line;
            havePending_ = true;
            break;
        }
        // A line longer than a piece is given as it is, its CR LF next.
        piece = line;
        crlfDue_ = true;
        return true;
    }
    piece = buffer_;
    return !buffer_.empty();
}

std::string JoinedOutput(const OutputLines& lines)
{
    std::string bytes;
    bytes.reserve(lines.ByteSizeBound());
    OutputLines::Cursor cursor(lines);
    std::string_view line;
    while (cursor.Next(line)) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace engine
