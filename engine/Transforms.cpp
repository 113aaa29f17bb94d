#include "engine/Transforms.h"

#include "engine/LargePages.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace engine {

namespace {

constexpr std::size_t npos = std::string::npos;

// The left-to-right replacement used when the replacement contains the
// pattern: searching again from the start would find the pattern inside
// every replacement it has just made and never end, so each occurrence of
// the original text is replaced once and the replaced text is not searched.
void ReplaceOnce(std::string& text, std::string_view pattern, std::string_view replacement,
                 std::optional<std::int32_t>& lastMatchPos)
{
    std::string out;
    out.reserve(text.size());
    std::string_view in = text;
    std::size_t pos = 0;
    for (std::size_t j = in.find(pattern); j != npos; j = in.find(pattern, pos)) {
        out.append(in, pos, j - pos);
        lastMatchPos = static_cast<std::int32_t>(out.size() + 1);
        out.append(replacement);
        pos = j + pattern.size();
    }
    out.append(in.substr(pos));
    text = std::move(out);
}

// Replaces every occurrence of `pattern` in `text` the way a search that
// restarts from the beginning after each replacement does, in one pass.
//
// The text under work is out + in[pos..]: `out` is what has been examined
// and holds no occurrence of the pattern. The earliest occurrence of the
// whole text therefore either lies inside the unread input (found with an
// ordinary forward search) or crosses the border between `out` and the
// input. A replacement goes to the end of `out`; since it may form a new
// occurrence with the last bytes before it, the tail of `out` from
// (match position - pattern length + 1) is searched again (replaceAt), and
// then the border (straddle). Each step replaces the earliest occurrence of
// the text as it then stands, which is what the restarting search does.
// Returns false (and leaves `text` alone) when the pattern does not occur.
bool SubstituteInPlace(std::string& text, std::string_view pattern, std::string_view replacement,
                       std::optional<std::int32_t>& lastMatchPos, std::string& scratch)
{
    const std::size_t m = pattern.size();
    if (m == 0)
        return false;
    std::size_t j = std::string_view(text).find(pattern);
    if (j == npos)
        return false;
    if (replacement.find(pattern) != npos) {
        ReplaceOnce(text, pattern, replacement, lastMatchPos);
        return true;
    }

    const std::string_view in = text;
    std::string out = std::move(scratch); // a buffer that has been used before costs no new pages
    out.clear();
    detail::ReserveLarge(out, replacement.size() > m ? in.size() + in.size() / m * (replacement.size() - m) / 4
                                                     : in.size());
    std::size_t pos = 0;

    // Replaces the occurrence at out[s..] (the whole match inside `out`, any
    // bytes after it moved back in behind the replacement), then repairs
    // the tail until `out` holds no occurrence again.
    auto replaceAt = [&](std::size_t s) {
        for (;;) {
            lastMatchPos = static_cast<std::int32_t>(s + 1);
            std::string rest = out.substr(s + m);
            out.resize(s);
            out.append(replacement);
            out.append(rest);
            const std::size_t from = s >= m - 1 ? s - (m - 1) : 0;
            const std::size_t next = std::string_view(out).find(pattern, from);
            if (next == npos)
                return;
            s = next;
        }
    };

    // An occurrence that starts in the last m-1 bytes of `out` and ends in
    // the input: moves its input bytes into `out` and replaces it. Returns
    // false when there is none.
    auto straddle = [&]() {
        const std::size_t have = std::min(out.size(), m - 1);
        for (std::size_t b = out.size() - have; b < out.size(); ++b) {
            const std::size_t inOut = out.size() - b;
            const std::size_t fromIn = m - inOut;
            if (in.size() - pos < fromIn)
                continue;
            if (std::memcmp(out.data() + b, pattern.data(), inOut) == 0 &&
                std::memcmp(in.data() + pos, pattern.data() + inOut, fromIn) == 0) {
                out.append(in, pos, fromIn);
                pos += fromIn;
                replaceAt(b);
                return true;
            }
        }
        return false;
    };

    for (;;) {
        out.append(in, pos, j - pos);
        pos = j + m;
        out.append(pattern);
        replaceAt(out.size() - m);
        while (straddle()) {
        }
        j = in.find(pattern, pos);
        if (j == npos)
            break;
    }
    out.append(in.substr(pos));
    scratch = std::move(text);
    text = std::move(out);
    return true;
}

// The rows whose pattern is a bracketed tag form ("<p>", "<br>", ... "<hr>")
// go in one pass. Such patterns cannot overlap each other (a '<' or '>' only
// at their ends), and none of the replacements holds a '<' or '>' (the rule
// line's, if it has any, stands between CR LFs); so no replacement can form
// an occurrence of a later row with its neighbours, and applying the rows
// one after another replaces exactly the occurrences of the original text.
struct BracketRow {
    std::string_view pattern;
    std::string_view replacement;
};

// Finds the rows' occurrences and keeps what LastMatchPos needs: the
// position, in the text as it stood while that row was being applied, of
// the last occurrence of the last row that has one, which is its offset
// here shifted by the replacements of that row and the rows before it that
// stand in front of it.
class BracketForms {
public:
    explicit BracketForms(std::vector<BracketRow> rows)
        : rows_(std::move(rows)), shift_(rows_.size(), 0), lastAt_(rows_.size(), -1),
          shiftBeforeLast_(rows_.size(), 0)
    {
        for (const BracketRow& row : rows_) {
            secondByte_[static_cast<unsigned char>(row.pattern[1])] = true;
            lengths_[row.pattern.size() < lengths_.size() ? row.pattern.size() : 0] = true;
        }
        longForm_ = lengths_[0];
        for (std::size_t length = 3; length < lengths_.size(); ++length) {
            if (lengths_[length])
                lengthList_[lengthCount_++] = static_cast<std::uint8_t>(length);
        }
    }
    std::size_t none() const { return rows_.size(); }
    const BracketRow& row(std::size_t r) const { return rows_[r]; }

    // The row whose pattern starts at `p` ('<'), or none().
    std::size_t StartingAt(const char* p, const char* end) const
    {
        if (end - p < 2 || !secondByte_[static_cast<unsigned char>(p[1])])
            return none();
        const std::size_t left = static_cast<std::size_t>(end - p);
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const std::string_view pat = rows_[r].pattern;
            if (pat.size() <= left && p[1] == pat[1] && std::memcmp(p, pat.data(), pat.size()) == 0)
                return r;
        }
        return none();
    }
    // The row whose pattern ends at `gt` ('>') and starts after `after`, or none().
    std::size_t EndingAt(const char* gt, const char* after) const
    {
        // Most tags are longer than any form: look for the form's '<' first.
        bool possible = longForm_;
        for (std::size_t k = 0; k < lengthCount_ && !possible; ++k) {
            const auto length = static_cast<std::ptrdiff_t>(lengthList_[k]);
            possible = gt - after >= length && gt[1 - length] == '<';
        }
        if (!possible)
            return none();
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const std::string_view pat = rows_[r].pattern;
            const std::size_t back = pat.size() - 1;
            if (static_cast<std::size_t>(gt - after) > back && std::memcmp(gt - back, pat.data(), pat.size()) == 0)
                return r;
        }
        return none();
    }
    // Notes an occurrence of row `r` at `offset`; occurrences come in order.
    void Record(std::size_t r, std::int64_t offset)
    {
        std::int64_t before = 0;
        for (std::size_t q = 0; q <= r; ++q)
            before += shift_[q];
        lastAt_[r] = offset;
        shiftBeforeLast_[r] = before;
        shift_[r] += static_cast<std::int64_t>(rows_[r].replacement.size()) -
                     static_cast<std::int64_t>(rows_[r].pattern.size());
    }
    void UpdateLastMatchPos(std::optional<std::int32_t>& lastMatchPos) const
    {
        for (std::size_t r = rows_.size(); r-- > 0;) {
            if (lastAt_[r] >= 0) {
                lastMatchPos = static_cast<std::int32_t>(lastAt_[r] + shiftBeforeLast_[r] + 1);
                return;
            }
        }
    }

private:
    std::vector<BracketRow> rows_;
    std::array<bool, 256> secondByte_{};  // bytes that follow '<' in some pattern
    std::array<bool, 16> lengths_{};      // pattern lengths; [0]: a longer one exists
    std::array<std::uint8_t, 16> lengthList_{}; // the lengths of lengths_, shortest first
    std::size_t lengthCount_ = 0;
    bool longForm_ = false;
    std::vector<std::int64_t> shift_;           // length change made by each row so far
    std::vector<std::int64_t> lastAt_;          // offset of the row's last occurrence
    std::vector<std::int64_t> shiftBeforeLast_; // how far rows <= r moved that occurrence
};

bool ReplaceBracketForms(std::string& text, BracketForms& forms, std::optional<std::int32_t>& lastMatchPos,
                         std::string& scratch)
{
    const std::string_view in = text;
    const char* const begin = in.data();
    const char* const end = begin + in.size();
    std::string out;
    bool writing = false;
    const char* copied = begin;
    for (const char* p = begin; p < end;) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!p)
            break;
        const std::size_t r = forms.StartingAt(p, end);
        if (r == forms.none()) {
            ++p;
            continue;
        }
        if (!writing) {
            writing = true;
            out = std::move(scratch);
            out.clear();
            detail::ReserveLarge(out, in.size() + in.size() / 16);
        }
        forms.Record(r, p - begin);
        out.append(copied, p);
        out.append(forms.row(r).replacement);
        p += forms.row(r).pattern.size();
        copied = p;
    }
    if (!writing)
        return false;
    out.append(copied, end);
    forms.UpdateLastMatchPos(lastMatchPos);
    scratch = std::move(text);
    text = std::move(out);
    return true;
}

// Writes a text over the text it is read from, dropping every blank that
// follows a blank. Removed tags keep the writing behind the reading; a
// replacement longer than what it replaces could overtake it, and then the
// rest goes to a buffer of its own.
class InPlaceWriter {
public:
    explicit InPlaceWriter(std::string& text) : text_(text), w_(text.data()) {}

    // Keeps the bytes of the text itself from `from` (read at or after the
    // writing) up to the first '<' or `end`; returns where it stopped. In
    // place, sixteen bytes with no '<' and no blank after a blank are moved
    // at once (the writing never runs ahead of the reading, so a block is
    // read before anything is written over it).
    const char* KeepUntilTag(const char* from, const char* const end)
    {
        if (!inPlace_) {
            const char* lt = static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
            const char* stop = lt ? lt : end;
            AppendOwn(from, stop);
            return stop;
        }
        char* w = w_;
        unsigned after = afterBlank_;
#ifdef __SSE2__
        const __m128i tag = _mm_set1_epi8('<');
        const __m128i blank = _mm_set1_epi8(' ');
        while (end - from >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const auto tags = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, tag)));
            const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, blank)));
            const unsigned doubled = blanks & ((blanks << 1) | after);
            if ((tags | doubled) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
                w += 16;
                from += 16;
                after = blanks >> 15;
                continue;
            }
            const unsigned stop = tags ? static_cast<unsigned>(__builtin_ctz(tags)) : 16;
            const unsigned before = (1u << stop) - 1;
            // The bytes before the '<' hold no doubled blank, and the whole
            // block can be written where only bytes already read are lost.
            if ((doubled & before) == 0 && w + 16 <= from + stop) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
                w += stop;
                from += stop;
                if (stop > 0)
                    after = (blanks >> (stop - 1)) & 1;
                w_ = w;
                afterBlank_ = after != 0;
                return from;
            }
            w = CollapseRun(w, from, from + stop, after);
            from += stop;
            if (tags) {
                w_ = w;
                afterBlank_ = after != 0;
                return from;
            }
        }
#endif
        const char* lt = static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
        const char* stop = lt ? lt : end;
        w = CollapseRun(w, from, stop, after);
        w_ = w;
        afterBlank_ = after != 0;
        return stop;
    }
    // Bytes that take the place of the text read up to `readTo`.
    void Insert(std::string_view bytes, const char* readTo)
    {
        if (inPlace_ && w_ + bytes.size() > readTo)
            LeavePlace();
        if (inPlace_)
            w_ = Collapse(w_, bytes.data(), bytes.data() + bytes.size());
        else
            AppendOwn(bytes.data(), bytes.data() + bytes.size());
    }
    void Finish()
    {
        if (inPlace_) {
            text_.resize(static_cast<std::size_t>(w_ - text_.data()));
        } else {
            own_.resize(used_);
            text_ = std::move(own_);
        }
    }

private:
    static char* CollapseRun(char* w, const char* from, const char* to, unsigned& after)
    {
        unsigned a = after; // kept in a register through the loop
        for (; from < to; ++from) {
            const char c = *from;
            *w = c;
            // A blank is kept only after a non-blank; no branch on the text.
            const unsigned blank = c == ' ';
            w += 1 - (blank & a);
            a = blank;
        }
        after = a;
        return w;
    }
    char* Collapse(char* w, const char* from, const char* to)
    {
        unsigned after = afterBlank_;
        w = CollapseRun(w, from, to, after);
        afterBlank_ = after != 0;
        return w;
    }
    void LeavePlace()
    {
        inPlace_ = false;
        used_ = static_cast<std::size_t>(w_ - text_.data());
        detail::ReserveLarge(own_, used_ + text_.size() / 2 + 64);
        own_.resize(used_ + text_.size() / 2 + 64);
        std::memcpy(own_.data(), text_.data(), used_);
    }
    void AppendOwn(const char* from, const char* to)
    {
        const std::size_t n = static_cast<std::size_t>(to - from);
        if (used_ + n > own_.size())
            own_.resize(std::max(own_.size() * 2, used_ + n));
        char* const start = own_.data() + used_;
        used_ += static_cast<std::size_t>(Collapse(start, from, to) - start);
    }

    std::string& text_;
    char* w_;
    bool inPlace_ = true;
    bool afterBlank_ = false;
    std::string own_;
    std::size_t used_ = 0;
};

// The first '>' in [p, end), or nullptr; `opened` is set when a '<' stands
// before it (from p on). Tags are short: sixteen bytes at a time without a
// call.
const char* FindClose(const char* p, const char* const end, bool& opened)
{
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('<');
    const __m128i close = _mm_set1_epi8('>');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto opens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, open)));
        const auto closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, close)));
        if (closes) {
            const auto at = static_cast<unsigned>(__builtin_ctz(closes));
            opened = opened || (opens & ((1u << at) - 1)) != 0;
            return p + at;
        }
        opened = opened || opens != 0;
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '>')
            return p;
        opened = opened || *p == '<';
    }
    return nullptr;
}

// The bracketed forms replaced, then every tag removed and every run of
// blanks made one, all in one pass over `text`: the text of
// ReplaceBracketForms, DeleteTag and DelDoubBlank one after another, for a
// text with no "&nbsp;" and replacements with no '<' or '>'. A tag reaches
// from a '<' to the next '>' of the replaced text, so a '>' that ends a form
// inside the tag (replaced before the tag goes) does not end the tag.
void ReplaceFormsAndStripTags(std::string& text, BracketForms& forms)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    InPlaceWriter writer(text);
    for (const char* p = begin; p < end;) {
        const char* const lt = writer.KeepUntilTag(p, end);
        if (lt == end)
            break;
        if (const std::size_t r = forms.StartingAt(lt, end); r != forms.none()) {
            forms.Record(r, lt - begin);
            p = lt + forms.row(r).pattern.size();
            writer.Insert(forms.row(r).replacement, p);
            continue;
        }
        p = end; // a tag with no '>' reaches to the end
        for (const char* q = lt + 1; q < end;) {
            // Every form starts with '<' and holds no '>' before its end, and
            // none starts at lt: one that ends at gt starts at a '<' in [q, gt).
            bool opened = false;
            const char* gt = FindClose(q, end, opened);
            if (!gt)
                break;
            if (const std::size_t r = opened ? forms.EndingAt(gt, lt) : forms.none(); r != forms.none()) {
                forms.Record(r, gt - begin - static_cast<std::int64_t>(forms.row(r).pattern.size()) + 1);
                q = gt + 1;
                continue;
            }
            p = gt + 1;
            break;
        }
    }
    writer.Finish();
}

// Every tag (from a '<' to the next '>', or to the end) removed and every
// run of blanks made one blank, in place and in one pass: the same text as
// DelDoubBlank(DeleteTag(text)), since the blanks that removing a tag
// brings together are collapsed as they are met.
void StripTagsAndDoubleBlanks(std::string& text)
{
    char* const begin = text.data();
    const char* const end = begin + text.size();
    char* w = begin;
    bool afterBlank = false;
    for (const char* r = begin; r < end;) {
        const char c = *r;
        if (c == '<') {
            const char* close = static_cast<const char*>(std::memchr(r + 1, '>', static_cast<std::size_t>(end - r - 1)));
            r = close ? close + 1 : end;
            continue;
        }
        ++r;
        if (c == ' ') {
            if (afterBlank)
                continue;
            afterBlank = true;
        } else {
            afterBlank = false;
        }
        *w++ = c;
    }
    text.resize(static_cast<std::size_t>(w - begin));
}

} // namespace

Substitution SubstituteAllTracked(std::string_view subject, std::string_view pattern,
                                  std::string_view replacement)
{
    Substitution result{std::string(subject), std::nullopt};
    std::string scratch;
    SubstituteInPlace(result.text, pattern, replacement, result.lastMatchPos, scratch);
    return result;
}

std::string SubstituteAll(std::string_view subject, std::string_view pattern, std::string_view replacement)
{
    return SubstituteAllTracked(subject, pattern, replacement).text;
}

std::string RuleReplacement(std::string_view ruleLine)
{
    std::string r = "\r\n\r\n";
    r.append(ruleLine);
    r.append("\r\n");
    return r;
}

namespace {

// Counted from the start of the line under way, the first character from
// `from` on (up to `left`) that finds the line full, or `left`: each
// character reads the width once, in order, and the line before it holds as
// many characters as its offset.
std::size_t FirstCut(std::size_t from, const std::size_t left, const std::atomic<std::int32_t>& charsPerLine)
{
    auto full = [&charsPerLine](std::size_t length) {
        return static_cast<std::int64_t>(length) >= charsPerLine.load(std::memory_order_relaxed);
    };
    std::size_t k = from;
    for (; k + 4 <= left; k += 4) {
        if (full(k))
            return k;
        if (full(k + 1))
            return k + 1;
        if (full(k + 2))
            return k + 2;
        if (full(k + 3))
            return k + 3;
    }
    for (; k < left; ++k) {
        if (full(k))
            return k;
    }
    return left;
}

} // namespace

platform::StringList FillLines(std::string_view text, const std::atomic<std::int32_t>& charsPerLine)
{
    platform::StringList lines;
    const std::int32_t hint = charsPerLine.load(std::memory_order_relaxed);
    lines.reserve(text.size() / static_cast<std::size_t>(std::max(hint, 1)) + 2);
    detail::AdviseLargePages(lines.data(), lines.capacity() * sizeof(std::string));
    const platform::CodePage codePage = platform::ActiveCodePage();
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;
    if (codePage == platform::CodePage::Cp1251) {
        // One byte, one character. The line under way is text[start, start +
        // its length); it is copied out once, when a character finds it
        // full, so filling never grows a string one character at a time.
        // That character then starts the next line, which holds it already
        // when the next one asks.
        for (std::size_t from = 0;; from = 1) {
            const std::size_t cut = FirstCut(from, n - start, charsPerLine);
            if (cut == n - start)
                break;
            lines.emplace_back(data + start, cut);
            start += cut;
        }
    } else {
        // Characters of one or more bytes: a line is cut only where a
        // character begins.
        const auto* const bytes = reinterpret_cast<const unsigned char*>(data);
        const auto* const end = bytes + n;
        std::int64_t length = 0;
        for (std::size_t p = 0; p < n;) {
            if (length >= charsPerLine.load(std::memory_order_relaxed)) {
                lines.emplace_back(data + start, p - start);
                start = p;
                length = 0;
            }
            p += bytes[p] < 0x80 ? 1 : platform::CharacterLength(codePage, bytes + p, end);
            ++length;
        }
    }
    lines.emplace_back(data + start, n - start);
    return lines;
}

platform::StringList SplitLines(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    platform::StringList lines;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* start = begin;
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        lines.emplace_back(start, p);
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
    if (start < end)
        lines.emplace_back(start, end);
    return lines;
}

std::string JoinedText(std::string bytes)
{
    // Close up over every CR and LF, in place, up to the first zero byte.
    char* const begin = bytes.data();
    char* const end = begin + bytes.size();
    char* w = begin;
    char* r = begin;
#ifdef __SSE2__
    // Sixteen bytes at a time. The writing never runs ahead of the reading:
    // a block is written whole where that loses only bytes already read
    // (the break bytes before it have made room, or nothing has moved yet).
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - r >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                           _mm_cmpeq_epi8(block, zero));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (found == 0) {
            // The usual block: its step does not wait for its bytes.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
            w += 16;
            r += 16;
            continue;
        }
        const auto keep = static_cast<std::size_t>(__builtin_ctz(found));
        if (w == r || w + 16 <= r + keep) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
            w += keep;
        } else {
            for (std::size_t i = 0; i < keep; ++i)
                *w++ = r[i];
        }
        r += keep;
        if (*r == '\0') {
            bytes.resize(static_cast<std::size_t>(w - begin));
            return bytes;
        }
        ++r; // past one break byte; the next block finds the rest
    }
#endif
    for (; r < end; ++r) {
        const char c = *r;
        if (c == '\0')
            break;
        *w = c;
        w += c != '\r' && c != '\n';
    }
    bytes.resize(static_cast<std::size_t>(w - begin));
    return bytes;
}

HtmlToTextResult HtmlToText(platform::StringList lines, const std::atomic<std::int32_t>& charsPerLine,
                            std::string_view ruleLine)
{
    std::string whole;
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.size();
    whole.reserve(total);
    for (const auto& line : lines)
        whole.append(line);
    platform::StringList().swap(lines); // the lines are not needed any more
    return HtmlToTextOfJoined(std::move(whole), charsPerLine, ruleLine);
}

HtmlToTextResult HtmlToTextOfJoined(std::string whole, const std::atomic<std::int32_t>& charsPerLine,
                                    std::string_view ruleLine)
{
    HtmlToTextResult result;

    // The table's rows, in order. The bracketed forms go in one pass. When
    // the text holds an "&nbsp;", whose removal can bring a "<hr>" together,
    // the entity and the rule line follow one after the other as the rows
    // say; otherwise the forms, the tags and the blanks all go in one pass.
    const std::string rule = RuleReplacement(ruleLine);
    std::vector<BracketRow> rows;
    for (const TagRule& row : kTagRules) {
        if (row.pattern != "&nbsp;")
            rows.push_back({row.pattern, row.pattern == "<hr>" ? std::string_view(rule) : row.replacement});
    }
    const bool entity = std::string_view(whole).find("&nbsp;") != npos;
    const bool plainRule = ruleLine.find_first_of("<>") == npos;
    if (!entity && plainRule) {
        BracketForms forms(std::move(rows));
        ReplaceFormsAndStripTags(whole, forms);
        forms.UpdateLastMatchPos(result.lastMatchPos);
    } else {
        std::string scratch;
        if (entity)
            rows.pop_back(); // "<hr>" after the entity
        BracketForms forms(std::move(rows));
        ReplaceBracketForms(whole, forms, result.lastMatchPos, scratch);
        if (entity) {
            SubstituteInPlace(whole, "&nbsp;", "", result.lastMatchPos, scratch);
            SubstituteInPlace(whole, "<hr>", rule, result.lastMatchPos, scratch);
        }
        std::string().swap(scratch);
        StripTagsAndDoubleBlanks(whole);
    }

    result.lines = FillLines(whole, charsPerLine);
    result.currentLine = result.lines.back();
    result.lineLength = static_cast<std::int32_t>(platform::CharacterCount(platform::ActiveCodePage(), result.currentLine));
    result.wholeText = std::move(whole);
    return result;
}

platform::StringList HtmlToTextLines(platform::StringList lines, std::int32_t charsPerLine,
                                     std::string_view ruleLine)
{
    const std::atomic<std::int32_t> width{charsPerLine};
    return HtmlToText(std::move(lines), width, ruleLine).lines;
}

platform::StringList TextToHtmlPage(const platform::StringList& lines, std::string_view baseName,
                                    std::string_view caption)
{
    const std::string base(baseName);
    platform::StringList page;
    page.reserve(lines.size() + 21);
    page.emplace_back("<HTML>");
    page.emplace_back("<HEAD>");
    page.push_back("<meta http-equiv='Content-Type' content='text/html; charset=" +
                   std::string(platform::CharsetName()) + "'>");
    page.push_back("<TITLE>" + base + "</TITLE>");
    page.push_back("<META name=\"keywords\" content=\"" + base + "\">");
    page.push_back("<META name=\"description\" content=\"About " + base + "\">");
    page.emplace_back("<META HTTP-EQUIV='pragma' CONTENT='no-cache'>");
    page.emplace_back("<META HTTP-EQUIV='cache-control' CONTENT='no-cache'>");
    page.emplace_back("<META HTTP-EQUIV='expires' CONTENT='0'>");
    page.emplace_back("<META NAME='robots' CONTENT='ALL,INDEX,FOLLOW'>");
    page.emplace_back("<META NAME='resource-type' CONTENT='document'>");
    page.emplace_back("<META NAME='revisit-after' CONTENT='7 days'>");
    page.push_back("<META name=\"generator\" content=\"" + std::string(caption) + "\">");
    page.emplace_back("</HEAD>");
    page.emplace_back("<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#800080\">");
    page.emplace_back();
    page.push_back("<h2 align=center>" + base + "</h2>");
    page.emplace_back();
    for (const auto& line : lines)
        page.push_back("<br>" + line);
    page.emplace_back();
    page.emplace_back("</BODY>");
    page.emplace_back("</HTML>");
    return page;
}

std::string BaseNameOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == npos)
        return {};
    return std::string(name.substr(0, dot));
}

std::string SourcePathOf(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(platform::kPathSeparator);
    path.append(name);
    return path;
}

std::string OutputFolderOf(std::string_view resultFolder)
{
    std::string folder(resultFolder);
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace engine
