#include "engine/ReadableLayout.h"

#include "platform/CodePage.h"

#include <algorithm>

namespace engine::readable {

namespace {

constexpr platform::CodePage kUtf8 = platform::CodePage::Utf8;

// The character at `p` of well-formed UTF-8 (a stray byte stands for itself).
std::size_t Decode(const unsigned char* p, const unsigned char* end, char32_t& c)
{
    const std::size_t n = platform::CharacterLength(kUtf8, p, end);
    switch (n) {
    case 2:
        c = static_cast<char32_t>((p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu));
        break;
    case 3:
        c = static_cast<char32_t>((p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu));
        break;
    case 4:
        c = static_cast<char32_t>((p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu));
        break;
    default:
        c = *p;
        break;
    }
    return n;
}

// The bytes of the first `chars` characters of `text`.
std::size_t BytesOf(std::string_view text, std::size_t chars)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const unsigned char* p = begin;
    for (; chars > 0 && p < end; --chars)
        p += platform::CharacterLength(kUtf8, p, end);
    return static_cast<std::size_t>(p - begin);
}

constexpr std::size_t kTab = 8;

// The most bytes of a word taken from the text at a time.
constexpr std::ptrdiff_t kRun = 4096;

// U+00AD, the soft hyphen: a place where a browser may break a word, shown
// only when it does. The text keeps the word whole.
bool SoftHyphen(const unsigned char* p, std::size_t n) { return n == 2 && p[0] == 0xC2 && p[1] == 0xAD; }

} // namespace

bool BreaksAround(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x31FF) ||
           (c >= 0x3200 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

Layout::Layout(std::int32_t width) : width_(width < 1 ? 1 : static_cast<std::size_t>(width)) {}

void Layout::Text(std::string_view utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        if (pre_ > 0) {
            const std::size_t n = platform::CharacterLength(kUtf8, p, end);
            if (!SoftHyphen(p, n))
                PreChar(std::string_view(reinterpret_cast<const char*>(p), n));
            p += n;
            continue;
        }
        if (*p < 0x80) {
            if (*p <= ' ') { // blanks and line breaks (and other control bytes) part words
                FlushWord();
                gapBefore_ = true;
                ++p;
                continue;
            }
            const unsigned char* const last = p + std::min<std::ptrdiff_t>(end - p, kRun);
            const unsigned char* q = p + 1;
            while (q < last && *q > ' ' && *q < 0x80)
                ++q;
            word_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
            wordChars_ += static_cast<std::size_t>(q - p);
            p = q;
            if (wordChars_ > 2 * width_)
                PlaceWordStart();
            continue;
        }
        char32_t c = 0;
        const std::size_t n = Decode(p, end, c);
        const std::string_view ch(reinterpret_cast<const char*>(p), n);
        p += n;
        if (c == 0xA0) {
            FlushWord();
            gapBefore_ = true;
        } else if (c == 0xAD) {
            // a soft hyphen (above): nothing
        } else if (BreaksAround(c)) {
            FlushWord();
            PlaceWord(ch, 1, gapBefore_);
            gapBefore_ = false;
        } else {
            word_.append(ch);
            ++wordChars_;
            if (wordChars_ > 2 * width_)
                PlaceWordStart();
        }
    }
}

void Layout::FlushWord()
{
    if (wordChars_ == 0)
        return;
    PlaceWord(word_, wordChars_, gapBefore_);
    word_.clear();
    wordChars_ = 0;
    gapBefore_ = false;
}

void Layout::BeginContent()
{
    if (pending_ != Break::None) {
        if (lineHasText_)
            EndLine();
        if (pending_ == Break::Paragraph && !lines_.empty() && !lines_.back().empty())
            lines_.push_back({});
        pending_ = Break::None;
    }
    if (!marker_.empty()) {
        if (lineHasText_)
            EndLine();
        line_ = std::move(marker_);
        marker_.clear();
        lineChars_ = platform::CharacterCount(kUtf8, line_);
    }
    afterItem_ = false;
}

void Layout::PlaceWord(std::string_view word, std::size_t chars, bool gap)
{
    BeginContent();
    const std::size_t sep = gap && lineHasText_ ? 1 : 0;
    if (lineChars_ + sep + chars <= width_) {
        if (sep)
            line_.push_back(' ');
        line_.append(word);
        lineChars_ += sep + chars;
        lineHasText_ = true;
        return;
    }
    // The word goes to the next line; one that is longer than a whole line
    // is cut between characters, filling each line.
    if (lineHasText_)
        EndLine();
    if (chars <= width_ && lineChars_ + chars > width_)
        EndLine(); // a marker that leaves no room: the word starts the next line
    CutWord(word, chars, 0);
}

std::size_t Layout::CutWord(std::string_view word, std::size_t& chars, std::size_t keep)
{
    const std::size_t size = word.size();
    while (chars > keep) {
        if (lineChars_ >= width_)
            EndLine();
        std::size_t take = std::min(chars, width_ - lineChars_);
        std::size_t bytes = BytesOf(word, take);
        if (take < chars) {
            // A path or an address breaks better after one of its
            // separators, when one stands in the second half of the piece.
            const std::size_t after = word.substr(0, bytes).find_last_of("/\\-.,:;?&=+|)]}") + 1;
            if (after > bytes / 2 && after < bytes) {
                take = platform::CharacterCount(kUtf8, word.substr(0, after));
                bytes = after;
            }
        }
        line_.append(word.substr(0, bytes));
        word.remove_prefix(bytes);
        lineChars_ += take;
        lineHasText_ = true;
        chars -= take;
        if (chars > 0)
            EndLine();
    }
    return size - word.size();
}

void Layout::PlaceWordStart()
{
    // What PlaceWord does with a word longer than a line, up to its last
    // line: each line holds less than what follows it, so where it is cut
    // does not depend on how the word ends.
    BeginContent();
    if (lineHasText_)
        EndLine();
    word_.erase(0, CutWord(word_, wordChars_, width_));
    gapBefore_ = false;
}

void Layout::EndLine()
{
    if (!lineHasText_ && pre_ == 0) {
        while (!line_.empty() && line_.back() == ' ')
            line_.pop_back(); // a marker alone
    }
    lines_.push_back(line_);
    line_.clear(); // its room serves the next line
    lineChars_ = 0;
    lineHasText_ = false;
}

void Layout::RequestBreak(Break level)
{
    FlushWord();
    gapBefore_ = false;
    if (!marker_.empty())
        return; // an item whose text has not begun has chosen its break
    if (level == Break::Paragraph)
        afterItem_ = false;
    if (level > pending_)
        pending_ = level;
}

void Layout::LineBreak()
{
    FlushWord();
    gapBefore_ = false;
    if (pre_ > 0) {
        PreChar("\n");
        return;
    }
    pending_ = pending_ == Break::None && lineHasText_ ? Break::Line : Break::Paragraph;
}

void Layout::CellGap()
{
    FlushWord();
    gapBefore_ = true;
}

void Layout::StartItem(std::string_view marker, std::size_t nesting)
{
    FlushWord();
    if (afterItem_ && pending_ == Break::Paragraph)
        pending_ = Break::Line;
    marker_.clear();
    RequestBreak(Break::Line);
    // A marker is left out where it would fill the line, and its indent
    // where that would take more than half of it.
    if (2 * nesting + marker.size() <= width_ / 2)
        marker_.assign(2 * nesting, ' ');
    if (marker_.size() + marker.size() < width_)
        marker_.append(marker);
    else
        marker_.clear();
}

void Layout::EndItem()
{
    FlushWord();
    marker_.clear();
    RequestBreak(Break::Line);
    afterItem_ = true;
}

void Layout::StartPreformatted()
{
    RequestBreak(Break::Paragraph);
    ++pre_;
    preStart_ = true;
}

void Layout::EndPreformatted()
{
    if (pre_ == 0)
        return;
    if (--pre_ == 0) {
        preStart_ = false;
        afterCr_ = false;
        RequestBreak(Break::Paragraph);
    }
}

void Layout::PreChar(std::string_view ch)
{
    const bool lf = ch == "\n";
    const bool cr = ch == "\r";
    // The line break right after the start of the block belongs to the markup.
    const bool first = preStart_;
    preStart_ = false;
    if (lf && (afterCr_ || first)) {
        afterCr_ = false;
        return;
    }
    afterCr_ = cr;
    if (pending_ != Break::None || !marker_.empty()) {
        BeginContent();
    }
    if (lf || cr) {
        lineHasText_ = true;
        EndLine();
        return;
    }
    if (ch == "\t") {
        const std::size_t blanks = kTab - lineChars_ % kTab;
        for (std::size_t i = 0; i < blanks; ++i)
            PreChar(" ");
        return;
    }
    line_.append(ch);
    ++lineChars_;
    lineHasText_ = true;
    if (lineChars_ > width_)
        WrapPreLine();
}

void Layout::WrapPreLine()
{
    // Break at the last blank that has text before it, dropping that blank;
    // without one, cut before the last character.
    const std::size_t textStart = line_.find_first_not_of(' ');
    const std::size_t blank = line_.rfind(' ');
    std::string tail;
    if (blank != std::string::npos && textStart != std::string::npos && blank > textStart) {
        tail = line_.substr(blank + 1);
        line_.resize(blank);
        while (!line_.empty() && line_.back() == ' ')
            line_.pop_back();
    } else {
        const std::size_t keep = BytesOf(line_, width_);
        tail = line_.substr(keep);
        line_.resize(keep);
    }
    EndLine();
    line_ = std::move(tail);
    lineChars_ = platform::CharacterCount(kUtf8, line_);
    lineHasText_ = !line_.empty();
}

LineText Layout::Finish()
{
    FlushWord();
    if (lineHasText_)
        EndLine();
    while (!lines_.empty() && lines_.back().empty())
        lines_.pop_back();
    LineText lines = std::move(lines_);
    *this = Layout(static_cast<std::int32_t>(width_));
    return lines;
}

} // namespace engine::readable
