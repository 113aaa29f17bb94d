#include "engine/Transforms.h"

#include "engine/LargePages.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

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
        bool possible = false;
        for (std::size_t length = 3; length < lengths_.size(); ++length)
            possible |= lengths_[length] && gt - after >= static_cast<std::ptrdiff_t>(length) &&
                        gt[1 - static_cast<std::ptrdiff_t>(length)] == '<';
        if (!possible && !lengths_[0])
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

    // Bytes of the text itself, [from, to), read at or after the writing.
    void Keep(const char* from, const char* to)
    {
        if (inPlace_)
            w_ = Collapse(w_, from, to);
        else
            AppendOwn(from, to);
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
    char* Collapse(char* w, const char* from, const char* to)
    {
        unsigned after = afterBlank_; // kept in a register through the loop
        for (; from < to; ++from) {
            const char c = *from;
            *w = c;
            // A blank is kept only after a non-blank; no branch on the text.
            const unsigned blank = c == ' ';
            w += 1 - (blank & after);
            after = blank;
        }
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
        const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        writer.Keep(p, lt ? lt : end);
        if (!lt)
            break;
        if (const std::size_t r = forms.StartingAt(lt, end); r != forms.none()) {
            forms.Record(r, lt - begin);
            p = lt + forms.row(r).pattern.size();
            writer.Insert(forms.row(r).replacement, p);
            continue;
        }
        p = end; // a tag with no '>' reaches to the end
        for (const char* q = lt + 1; q < end;) {
            const char* gt = static_cast<const char*>(std::memchr(q, '>', static_cast<std::size_t>(end - q)));
            if (!gt)
                break;
            if (const std::size_t r = forms.EndingAt(gt, lt); r != forms.none()) {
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

platform::StringList FillLines(std::string_view text, const std::atomic<std::int32_t>& charsPerLine)
{
    platform::StringList lines;
    const std::int32_t hint = charsPerLine.load(std::memory_order_relaxed);
    lines.reserve(text.size() / static_cast<std::size_t>(std::max(hint, 1)) + 2);
    detail::AdviseLargePages(lines.data(), lines.capacity() * sizeof(std::string));
    // The line under way is text[start, i); it is copied out once, when it
    // is full, so filling never grows a string one character at a time.
    std::size_t start = 0;
    std::int64_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (length >= charsPerLine.load(std::memory_order_relaxed)) {
            lines.emplace_back(text.substr(start, i - start));
            start = i;
            length = 0;
        }
        ++length;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

namespace {

// The first CR or LF in [p, end), or end; eight bytes at a time. With
// `noCr` (the text has no CR at all) the library's search for LF does it.
char* FindLineBreak(char* p, char* const end, bool noCr)
{
    if (noCr) {
        char* lf = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        return lf ? lf : end;
    }
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t cr = word ^ (ones * '\r');
        const std::uint64_t lf = word ^ (ones * '\n');
        // A zero byte in cr or lf is a CR or an LF in the word.
        if ((((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs)
            break;
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace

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
    const std::size_t zero = bytes.find('\0');
    if (zero != npos)
        bytes.resize(zero);
    // Close up over every CR and LF, in place.
    char* const begin = bytes.data();
    char* const end = begin + bytes.size();
    char* w = begin;
    const bool noCr = std::memchr(begin, '\r', bytes.size()) == nullptr;
    for (char* r = begin; r < end;) {
        char* brk = FindLineBreak(r, end, noCr);
        if (w != r)
            std::memmove(w, r, static_cast<std::size_t>(brk - r));
        w += brk - r;
        r = brk;
        while (r < end && (*r == '\r' || *r == '\n'))
            ++r;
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
    result.lineLength = static_cast<std::int32_t>(result.currentLine.size());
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
