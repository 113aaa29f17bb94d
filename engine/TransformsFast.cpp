// The fast tier of the HTML-to-text steps: the bracketed tag forms, the
// tags and the blanks in one pass over the text, written in place, and
// sixteen bytes at a time with SSE2 where the build has it (the build
// option VERDALO_SSE2=OFF leaves the SSE2 scans out). It gives the text of
// the plain tier (TransformsPlain.cpp); tests run both.
#include "engine/TransformsTiers.h"

#include "engine/LargePages.h"
#include "engine/Sse2Scans.h"
#include "engine/Transforms.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace engine::detail {

namespace {

constexpr std::size_t npos = std::string::npos;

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
            longest_ = std::max(longest_, row.pattern.size());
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
    // No tag longer than this can be a form.
    std::size_t longest() const { return longest_; }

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
    std::size_t longest_ = 0;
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

#if VERDALO_SSE2_SCANS
// Where the '<', '>' and blanks of 64 bytes of the text stand (bit i for
// the i-th byte).
struct Marks64 {
    std::uint64_t lt = 0;
    std::uint64_t gt = 0;
    std::uint64_t blank = 0;
};

Marks64 MarksAt(const char* p)
{
    Marks64 marks;
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i blank = _mm_set1_epi8(' ');
    for (int k = 0; k < 4; ++k) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto shift = static_cast<unsigned>(16 * k);
        const auto bits = [&](__m128i c) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, c)))} << shift;
        };
        marks.lt |= bits(lt);
        marks.gt |= bits(gt);
        marks.blank |= bits(blank);
    }
    return marks;
}

// The bits below bit n, and those from bit n on (n from 0 to 64).
constexpr std::uint64_t Below(unsigned n)
{
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}
constexpr std::uint64_t From(unsigned n)
{
    return ~Below(n);
}
#endif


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
#if VERDALO_SSE2_SCANS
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
#if VERDALO_SSE2_SCANS
    // Takes the text from `start` in windows of 64 bytes at fixed steps, as
    // long as no tag holds another '<' (the usual case): where each tag
    // begins and ends is found from the window's marks, so the next window
    // is read without waiting for the search through this one, and a
    // stretch of text is copied thirty-two bytes at a time. A tag that is a
    // form gives its replacement. Gives the place where the byte-wise steps
    // are to go on, outside a tag: a tag with a '<' inside, the last 128
    // bytes of the text, or a writing that came within 32 bytes of the
    // reading stop it.
    const char* KeepTextAndTags(const char* const start, const char* const end, const char* const begin,
                                BracketForms& forms)
    {
        // The writer's state is kept in locals: stores through the text's
        // char pointer could otherwise change the members, as far as the
        // compiler knows.
        char* w = w_;
        unsigned after = afterBlank_;
        const std::size_t longest = forms.longest();
        const char* tag = nullptr; // the '<' of the tag under way
        const char* base = start;
        const char* resume = nullptr;
        while (!resume && inPlace_ && end - base >= 128) {
            const Marks64 marks = MarksAt(base);
            unsigned pos = 0; // where this window's unread part begins
            while (pos < 64) {
                if (!tag) {
                    const std::uint64_t opens = marks.lt & From(pos);
                    const unsigned i = opens ? static_cast<unsigned>(__builtin_ctzll(opens)) : 64;
                    const char* const text = base + pos;
                    if (text - w < 32) {
                        resume = text;
                        break;
                    }
                    // The bytes pos..i-1 of the window, less every blank after a blank.
                    const unsigned count = i - pos;
                    const std::uint64_t blanks = (marks.blank & Below(i)) >> pos;
                    const std::uint64_t doubled = blanks & ((blanks << 1) | after);
                    if (doubled == 0) {
                        w = CopyRun(w, text, count);
                    } else {
                        for (std::uint64_t keep = ~doubled & Below(count); keep != 0;) {
                            const auto from = static_cast<unsigned>(__builtin_ctzll(keep));
                            const std::uint64_t rest = ~keep & From(from);
                            const unsigned to = rest ? static_cast<unsigned>(__builtin_ctzll(rest)) : 64;
                            w = CopyRun(w, text + from, to - from);
                            keep &= From(to);
                        }
                    }
                    after = count > 0 ? static_cast<unsigned>(blanks >> ((count - 1) & 63)) & 1 : after;
                    if (i == 64)
                        break;
                    tag = base + i;
                    pos = i + 1;
                }
                const std::uint64_t closes = marks.gt & From(pos);
                const unsigned g = closes ? static_cast<unsigned>(__builtin_ctzll(closes)) : 64;
                if ((marks.lt & From(pos) & Below(g)) != 0) {
                    resume = tag; // a '<' inside the tag: the byte-wise steps take it
                    break;
                }
                if (g == 64)
                    break; // the tag goes on in the next window
                pos = g + 1;
                const char* const next = base + pos;
                const char* const lt = std::exchange(tag, nullptr);
                if (static_cast<std::size_t>(next - lt) > longest)
                    continue;
                const std::size_t r = forms.StartingAt(lt, next);
                if (r == forms.none())
                    continue;
                forms.Record(r, lt - begin);
                const std::string_view replacement = forms.row(r).replacement;
                if (w + replacement.size() > next) {
                    w_ = w;
                    afterBlank_ = after != 0;
                    Insert(replacement, next); // the writing would overtake the reading
                    return next;
                }
                w = CollapseRun(w, replacement.data(), replacement.data() + replacement.size(), after);
            }
            if (!resume)
                base += 64;
        }
        w_ = w;
        afterBlank_ = after != 0;
        return resume ? resume : tag ? tag : base;
    }
#endif
#if VERDALO_SSE2_SCANS
    // Copies `count` bytes from `from` to `w` sixteen at a time, at least
    // thirty-two: the writing is at least 32 bytes behind the reading, so
    // nothing is written beyond the end of the run in the reading's place,
    // and nothing before it is read after being written over.
    static char* CopyRun(char* w, const char* from, unsigned count)
    {
        for (unsigned k = 0; k < 32 || k < count; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        return w + count;
    }
#endif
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
#if VERDALO_SSE2_SCANS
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
#if VERDALO_SSE2_SCANS
        p = writer.KeepTextAndTags(p, end, begin, forms);
        if (p == end)
            break;
#endif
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

} // namespace

void ApplyRulesFast(std::string& whole, std::string_view ruleLine, std::optional<std::int32_t>& lastMatchPos)
{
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
        forms.UpdateLastMatchPos(lastMatchPos);
    } else {
        std::string scratch;
        if (entity)
            rows.pop_back(); // "<hr>" after the entity
        BracketForms forms(std::move(rows));
        ReplaceBracketForms(whole, forms, lastMatchPos, scratch);
        if (entity) {
            SubstituteInPlace(whole, "&nbsp;", "", lastMatchPos, scratch);
            SubstituteInPlace(whole, "<hr>", rule, lastMatchPos, scratch);
        }
        std::string().swap(scratch);
        StripTagsAndDoubleBlanks(whole);
    }
}

} // namespace engine::detail
