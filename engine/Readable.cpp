#include "engine/Readable.h"

#include "engine/Article.h"
#include "engine/Markdown.h"
#include "engine/PageEvents.h"
#include "engine/ReadableLayout.h"
#include "engine/ReadableLibraries.h"
#include "engine/ReadableWork.h"
#include "platform/CodePage.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr std::string_view kUtf8Name = "UTF-8";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// ---------------------------------------------------------------------------
// The page's charset
// ---------------------------------------------------------------------------

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - std::min(at, text.size()) < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (AsciiLower(text[at + i]) != word[i])
            return false;
    }
    return true;
}

// An iconv name for a charset label of a page, or "" when iconv has none.
// The labels the web reads as another charset are mapped to it.
std::string CharsetForLabel(std::string label)
{
    for (char& c : label)
        c = AsciiLower(c);
    if (label == "utf-8" || label == "utf8" || label.rfind("utf-16", 0) == 0 || label == "unicode")
        return std::string(kUtf8Name); // a page that says UTF-16 in its own bytes is not UTF-16
    if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii" ||
        label == "iso8859-1" || label == "l1" || label == "windows-1252" || label == "cp1252")
        return "WINDOWS-1252";
    if (label == "gb2312" || label == "gbk" || label == "x-gbk" || label == "gb_2312-80" || label == "euc-cn")
        return "GB18030";
    if (label == "x-sjis" || label == "shift-jis" || label == "sjis" || label == "ms_kanji")
        return "SHIFT_JIS";
    const iconv_t cd = ::iconv_open("UTF-8", label.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    ::iconv_close(cd);
    return label;
}

// The charset a <meta charset> or <meta http-equiv ... content="...;
// charset=..."> among the first bytes of the page declares, or "".
std::string DeclaredCharset(std::string_view bytes)
{
    const std::string_view head = bytes.substr(0, 16 * 1024);
    for (std::size_t at = 0; (at = head.find('<', at)) != std::string_view::npos; ++at) {
        if (!StartsWithNoCase(head, at + 1, "meta"))
            continue;
        const std::size_t close = head.find('>', at);
        const std::string_view tag = head.substr(at, close == std::string_view::npos ? head.size() - at : close - at);
        for (std::size_t c = 0; c + 7 <= tag.size(); ++c) {
            if (!StartsWithNoCase(tag, c, "charset"))
                continue;
            std::size_t p = c + 7;
            while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\n' || tag[p] == '\r'))
                ++p;
            if (p >= tag.size() || tag[p] != '=')
                continue;
            ++p;
            while (p < tag.size() && (tag[p] == ' ' || tag[p] == '"' || tag[p] == '\'' || tag[p] == '\t'))
                ++p;
            std::size_t q = p;
            while (q < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[q])) || tag[q] == '-' ||
                                      tag[q] == '_' || tag[q] == ':' || tag[q] == '.'))
                ++q;
            if (q > p) {
                std::string charset = CharsetForLabel(std::string(tag.substr(p, q - p)));
                if (!charset.empty())
                    return charset;
            }
        }
    }
    return {};
}

bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = platform::CharacterLength(platform::CodePage::Utf8, p, end);
        if (n == 1)
            return false;
        p += n;
    }
    return true;
}

std::string DetectedCharset(std::string_view bytes)
{
    const readable::Libraries& lib = readable::ReadableLibraries();
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(lib.uchardet_new(),
                                                                                           lib.uchardet_delete);
    const std::string_view sample = bytes.substr(0, 1 << 20);
    lib.uchardet_handle_data(detector.get(), sample.data(), sample.size());
    lib.uchardet_data_end(detector.get());
    const char* name = lib.uchardet_get_charset(detector.get());
    std::string charset = name && *name ? CharsetForLabel(name) : std::string();
    return charset.empty() ? "WINDOWS-1252" : charset;
}

// The bytes of `text` with every byte that begins no well-formed UTF-8
// character and every zero byte replaced by U+FFFD; nothing when there is
// none (the text is used as it is).
std::optional<std::string> CleanedUtf8(std::string_view text)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    std::string out;
    const unsigned char* copied = begin;
    for (const unsigned char* p = begin; p < end;) {
        if (*p != 0 && *p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = *p == 0 ? 0 : platform::CharacterLength(platform::CodePage::Utf8, p, end);
        if (n > 1) {
            p += n;
            continue;
        }
        if (out.empty())
            out.reserve(text.size() + 16);
        out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(p - copied));
        out.append(kReplacement);
        copied = ++p;
    }
    if (copied == begin)
        return std::nullopt;
    out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(end - copied));
    return out;
}

std::string CleanUtf8(std::string_view text)
{
    std::optional<std::string> cleaned = CleanedUtf8(text);
    return cleaned ? std::move(*cleaned) : std::string(text);
}

// `bytes` in `charset` as UTF-8; what does not convert becomes U+FFFD.
std::string ConvertToUtf8(std::string_view bytes, const std::string& charset)
{
    const iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return CleanUtf8(bytes);
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* to = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t r = ::iconv(cd, &in, &inLeft, &to, &outLeft);
        used = out.size() - outLeft;
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A sequence that does not convert, or one cut short by the end.
        if (out.size() - used < kReplacement.size())
            out.resize(out.size() * 2);
        std::memcpy(out.data() + used, kReplacement.data(), kReplacement.size());
        used += kReplacement.size();
        if (errno == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    out.resize(used);
    if (std::optional<std::string> cleaned = CleanedUtf8(out))
        return std::move(*cleaned);
    return out;
}

// ---------------------------------------------------------------------------
// The parse
// ---------------------------------------------------------------------------

enum class Role : std::uint8_t {
    Inline,
    Skip,      // nothing inside is shown
    Line,      // a block: starts and ends a line
    Paragraph, // a block set apart by blank lines
    List,
    Item,
    Row,
    Cell,
    Pre,
    Br,
    Rule,
    Head,
    Title,
};

struct ElementRole {
    std::string_view name;
    Role role;
};

constexpr ElementRole kRoles[] = {
    {"a", Role::Inline},         {"address", Role::Paragraph}, {"article", Role::Line},
    {"aside", Role::Line},       {"audio", Role::Skip},        {"blockquote", Role::Paragraph},
    {"body", Role::Line},        {"br", Role::Br},             {"canvas", Role::Skip},
    {"caption", Role::Line},     {"center", Role::Line},       {"datalist", Role::Skip},
    {"dd", Role::Line},          {"details", Role::Line},      {"dialog", Role::Line},
    {"dir", Role::List},         {"div", Role::Line},          {"dl", Role::Paragraph},
    {"dt", Role::Line},          {"fieldset", Role::Paragraph}, {"figcaption", Role::Line},
    {"figure", Role::Paragraph}, {"footer", Role::Line},       {"form", Role::Line},
    {"frameset", Role::Line},    {"h1", Role::Paragraph},      {"h2", Role::Paragraph},
    {"h3", Role::Paragraph},     {"h4", Role::Paragraph},      {"h5", Role::Paragraph},
    {"h6", Role::Paragraph},     {"head", Role::Head},         {"header", Role::Line},
    {"hgroup", Role::Line},      {"hr", Role::Rule},           {"html", Role::Line},
    {"iframe", Role::Skip},      {"legend", Role::Line},       {"li", Role::Item},
    {"listing", Role::Pre},      {"main", Role::Line},         {"menu", Role::List},
    {"nav", Role::Line},         {"noembed", Role::Skip},      {"noframes", Role::Skip},
    {"noscript", Role::Skip},    {"ol", Role::List},           {"option", Role::Line},
    {"p", Role::Paragraph},      {"plaintext", Role::Pre},     {"pre", Role::Pre},
    {"rp", Role::Skip},          {"script", Role::Skip},       {"section", Role::Line},
    {"style", Role::Skip},       {"summary", Role::Line},      {"table", Role::Paragraph},
    {"tbody", Role::Line},       {"td", Role::Cell},           {"template", Role::Skip},
    {"tfoot", Role::Line},       {"th", Role::Cell},           {"thead", Role::Line},
    {"title", Role::Title},      {"tr", Role::Row},            {"ul", Role::List},
    {"video", Role::Skip},       {"xmp", Role::Pre},
};

Role RoleOf(std::string_view name)
{
    static_assert(std::size(kRoles) > 0);
    const auto* const it = std::lower_bound(std::begin(kRoles), std::end(kRoles), name,
                                            [](const ElementRole& r, std::string_view n) { return r.name < n; });
    return it != std::end(kRoles) && it->name == name ? it->role : Role::Inline;
}

// True for an element that the page hides: the `hidden` attribute, or an
// inline style with "display:none".
bool HiddenBy(const xmlChar** attributes)
{
    if (!attributes)
        return false;
    for (const xmlChar** a = attributes; a[0]; a += 2) {
        const std::string_view name = reinterpret_cast<const char*>(a[0]);
        if (name == "hidden")
            return true;
        if (name == "style" && a[1]) {
            std::string style;
            for (const char* v = reinterpret_cast<const char*>(a[1]); *v; ++v) {
                if (*v != ' ' && *v != '\t')
                    style.push_back(AsciiLower(*v));
            }
            if (style.find("display:none") != std::string::npos)
                return true;
        }
    }
    return false;
}

int StartNumber(const xmlChar** attributes)
{
    if (!attributes)
        return 1;
    for (const xmlChar** a = attributes; a[0]; a += 2) {
        if (std::string_view(reinterpret_cast<const char*>(a[0])) == "start" && a[1])
            return std::atoi(reinterpret_cast<const char*>(a[1]));
    }
    return 1;
}

} // namespace

bool readable::LeftOut(std::string_view name, readable::Attributes attributes)
{
    return RoleOf(name) == Role::Skip || HiddenBy(attributes);
}

namespace {

// Lays out the events of a page, as the parser gives them or as they are
// given again from PageEvents.
class PageReader final : public readable::PageSink {
public:
    explicit PageReader(std::int32_t width) : layout_(width) {}

    static void OnStart(void* self, const xmlChar* name, const xmlChar** attributes)
    {
        static_cast<readable::PageSink*>(self)->Start(reinterpret_cast<const char*>(name), attributes);
    }
    static void OnEnd(void* self, const xmlChar* name)
    {
        static_cast<readable::PageSink*>(self)->End(reinterpret_cast<const char*>(name));
    }
    static void OnText(void* self, const xmlChar* text, int length)
    {
        static_cast<readable::PageSink*>(self)->Text(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    }
    static void Ignore(void*, const char*, ...) {}

    LineText Finish() { return layout_.Finish(); }

    void Start(std::string_view name, const xmlChar** attributes) override
    {
        ++depth_;
        if (skipFrom_ != 0)
            return;
        const Role role = RoleOf(name);
        if (role == Role::Skip || (role == Role::Title && titleSeen_) || HiddenBy(attributes)) {
            skipFrom_ = depth_;
            return;
        }
        switch (role) {
        case Role::Head:
            inHead_ = true;
            break;
        case Role::Title:
            titleSeen_ = true;
            inTitle_ = true;
            break;
        case Role::Line:
            layout_.RequestBreak(readable::Break::Line);
            break;
        case Role::Paragraph:
        case Role::Rule:
            layout_.RequestBreak(readable::Break::Paragraph);
            break;
        case Role::List:
            layout_.RequestBreak(lists_.empty() ? readable::Break::Paragraph : readable::Break::Line);
            lists_.push_back({name == "ol", StartNumber(attributes)});
            break;
        case Role::Item: {
            std::string marker = "* ";
            if (!lists_.empty() && lists_.back().ordered)
                marker = std::to_string(lists_.back().next++) + ". ";
            layout_.StartItem(marker, lists_.empty() ? 0 : lists_.size() - 1);
            break;
        }
        case Role::Row:
            layout_.RequestBreak(readable::Break::Line);
            break;
        case Role::Cell:
            layout_.CellGap();
            break;
        case Role::Pre:
            layout_.StartPreformatted();
            break;
        case Role::Br:
            layout_.LineBreak();
            break;
        case Role::Inline:
        case Role::Skip:
            break;
        }
    }

    void End(std::string_view name) override
    {
        const int depth = depth_--;
        if (skipFrom_ != 0) {
            if (depth == skipFrom_)
                skipFrom_ = 0;
            return;
        }
        switch (RoleOf(name)) {
        case Role::Head:
            inHead_ = false;
            break;
        case Role::Title:
            if (inTitle_) {
                inTitle_ = false;
                layout_.RequestBreak(readable::Break::Paragraph);
                layout_.Text(title_);
                layout_.RequestBreak(readable::Break::Paragraph);
                title_.clear();
            }
            break;
        case Role::Line:
        case Role::Row:
            layout_.RequestBreak(readable::Break::Line);
            break;
        case Role::Paragraph:
            layout_.RequestBreak(readable::Break::Paragraph);
            break;
        case Role::List:
            if (!lists_.empty())
                lists_.pop_back();
            layout_.RequestBreak(lists_.empty() ? readable::Break::Paragraph : readable::Break::Line);
            break;
        case Role::Item:
            layout_.EndItem();
            break;
        case Role::Cell:
            layout_.CellGap();
            break;
        case Role::Pre:
            layout_.EndPreformatted();
            break;
        case Role::Br:
        case Role::Rule:
        case Role::Inline:
        case Role::Skip:
            break;
        }
    }

    void Text(std::string_view text) override
    {
        if (skipFrom_ != 0)
            return;
        if (inTitle_)
            title_.append(text);
        else if (!inHead_)
            layout_.Text(text);
    }

private:
    struct List {
        bool ordered;
        int next;
    };

    readable::Layout layout_;
    int depth_ = 0;
    int skipFrom_ = 0; // depth of the element whose content is left out, 0: none
    bool inHead_ = false;
    bool inTitle_ = false;
    bool titleSeen_ = false;
    std::string title_;
    std::vector<List> lists_;
};

// Tags not longer than this are never cut by the end of a piece.
constexpr std::size_t kWholeTag = 256;

// Where a piece of `text` that would end at `end` ends instead so that no
// tag is cut: before a '<' among its last kWholeTag bytes that no '>'
// follows. The push parser of libxml2 2.9 reads a cut end tag of a script
// or a style ("</scri" + "pt>") as part of its content and then leaves out
// the page up to the next such end tag.
std::size_t PieceEnd(std::string_view text, std::size_t end)
{
    const std::size_t from = end > kWholeTag ? end - kWholeTag : 0;
    const std::size_t open = text.substr(from, end - from).rfind('<');
    if (open == std::string_view::npos)
        return end;
    return text.substr(from + open, end - from - open).find('>') == std::string_view::npos ? from + open : end;
}

// Gives text to the parser in pieces.
//
// libxml2 2.9 reads a tag, a comment, a script or a run of text only once
// it holds its end; until then each piece ends in a look-ahead for that
// end, which the next piece resumes where it stopped. In a run of text or
// a script that is right, but in a tag or a comment (where the parser
// waits at a '<') the resumed look-ahead forgets the quote of an attribute
// value it stopped in, and then never finds the end of the tag (so the
// parser would hold the rest of the page until the last piece), and it
// misses a "-->" cut after its "--". There it is restarted from the '<'
// (checkIndex = 0), which costs as much as the parser holds unread; the
// next piece is then made at least as big, so that it pays for the
// restart and a tag of any length (a 50 MB data: attribute) is read in
// time linear in its size. What is too short for a piece waits here.
// The least piece (ScopedParserPiece) and the work so far (ParserWork).
thread_local std::size_t t_parserPiece = 64 * 1024;
thread_local std::uint64_t t_parserWork = 0;

class Feeder {
public:
    // `text` follows what was given before: to the parser now or later.
    void Give(const readable::Libraries& lib, htmlParserCtxtPtr parser, std::string_view text)
    {
        if (!waiting_.empty()) {
            // The waiting text with the start of `text`, cut where no tag is
            // cut, as one piece.
            std::size_t take = text.size();
            if (waiting_.size() + text.size() > want_)
                take = PieceEnd(text, want_ > waiting_.size() ? want_ - waiting_.size() : 0);
            waiting_.append(text.substr(0, take));
            text.remove_prefix(take);
            if (text.empty() && waiting_.size() < want_)
                return;
            Push(lib, parser, waiting_);
            waiting_.clear();
        }
        while (text.size() >= want_) {
            // The rest goes in one piece rather than leave less than a piece
            // to wait.
            const std::size_t end = text.size() >= 2 * want_ ? want_ : text.size();
            std::size_t n = PieceEnd(text, end);
            if (n == 0)
                n = end;
            Push(lib, parser, text.substr(0, n));
            text.remove_prefix(n);
        }
        waiting_.assign(text);
    }

    // What waits goes to the parser.
    void Flush(const readable::Libraries& lib, htmlParserCtxtPtr parser)
    {
        if (!waiting_.empty())
            Push(lib, parser, waiting_);
        waiting_ = std::string();
    }

private:
    // Below twice this, a piece fits the int that htmlParseChunk takes.
    static constexpr std::size_t kLargestPiece = std::size_t{1} << 29;

    void Push(const readable::Libraries& lib, htmlParserCtxtPtr parser, std::string_view piece)
    {
        lib.htmlParseChunk(parser, piece.data(), static_cast<int>(piece.size()), 0);
        t_parserWork += piece.size();
        want_ = piece_;
        xmlParserInputPtr input = parser->input;
        if (!input)
            return;
        // The HTML push parser keeps every byte pushed to it; what it has
        // read is let go here, between pieces, so a big page is not held
        // twice. The bytes it keeps move to the front, and where the
        // look-ahead stopped with them.
        const std::ptrdiff_t read = input->cur - input->base;
        const std::size_t unread = static_cast<std::size_t>(input->end - input->cur);
        if (read > static_cast<std::ptrdiff_t>(piece_)) {
            lib.xmlParserInputShrink(input);
            const std::ptrdiff_t moved = read - (input->cur - input->base);
            parser->checkIndex = parser->checkIndex > moved ? parser->checkIndex - moved : 0;
            if (moved > 0)
                t_parserWork += unread;
        }
        if (unread > 0 && *input->cur == '<') {
            parser->checkIndex = 0;
            want_ = std::clamp(unread, piece_, kLargestPiece);
            t_parserWork += unread;
        }
    }

    const std::size_t piece_ = t_parserPiece;
    std::string waiting_;
    std::size_t want_ = piece_; // the least a piece holds
};

} // namespace

namespace readable {

std::uint64_t ParserWork() { return t_parserWork; }

ScopedParserPiece::ScopedParserPiece(std::size_t bytes) : previous_(std::exchange(t_parserPiece, bytes)) {}

ScopedParserPiece::~ScopedParserPiece() { t_parserPiece = previous_; }

} // namespace readable

namespace {

bool IsEndTagName(std::string_view text, std::size_t name)
{
    return StartsWithNoCase(text, name, "html") || StartsWithNoCase(text, name, "body");
}

// Gives `text` to the parser without the end tags of html and body: after
// them libxml2 takes nothing but comments, while browsers show the text
// that follows (as in pages joined one after another). Unless `last`, what
// is cut by the end of the text is kept back and returned, to go before
// the next text: a tag (PieceEnd), or an end tag of html or body not yet
// closed, of which only its name and the byte after it are kept (the rest
// up to its '>' is left out anyway). When `last`, all goes to the parser.
std::string_view FeedWithoutEndTags(const readable::Libraries& lib, htmlParserCtxtPtr parser, Feeder& feeder,
                                    std::string_view text, bool last)
{
    std::size_t from = 0;
    for (std::size_t at = 0; (at = text.find("</", at)) != std::string_view::npos;) {
        const std::size_t name = at + 2;
        if (IsEndTagName(text, name) &&
            (name + 4 == text.size() || !std::isalnum(static_cast<unsigned char>(text[name + 4])))) {
            const std::size_t close = text.find('>', name);
            if (close == std::string_view::npos) {
                if (last)
                    break;
                feeder.Give(lib, parser, text.substr(from, at - from));
                return text.substr(at, std::min(text.size(), name + 5) - at);
            }
            feeder.Give(lib, parser, text.substr(from, at - from));
            from = at = close + 1;
            continue;
        }
        at = name;
    }
    // The '>' of a skipped end tag stands before `from`, so no tag that is
    // kept back begins before it.
    const std::size_t end = last ? text.size() : std::max(PieceEnd(text, text.size()), from);
    feeder.Give(lib, parser, text.substr(from, end - from));
    if (last)
        feeder.Flush(lib, parser);
    return text.substr(end);
}

// The length of the start of `bytes` that holds no character cut by its
// end: a lead byte in the last three whose sequence needs more bytes than
// follow it is kept back with what follows it.
std::size_t WithoutCutCharacter(std::string_view bytes)
{
    const std::size_t n = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if (c >= 0xC0) {
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            return back < need ? n - back : n;
        }
    }
    return n;
}

// The charset of the page's byte-order mark, or "" when it has none.
std::string ByteOrderMarkCharset(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(kUtf8Name);
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return "UTF-16LE";
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return "UTF-16BE";
    return {};
}

// The charset that the first bytes of a page settle: a byte-order mark or
// the page's own declaration; "" when it takes the whole page to know.
std::string HeadCharset(std::string_view bytes)
{
    if (std::string marked = ByteOrderMarkCharset(bytes); !marked.empty())
        return marked;
    return DeclaredCharset(bytes);
}

} // namespace

std::string PageCharset(std::string_view bytes)
{
    if (std::string known = HeadCharset(bytes); !known.empty())
        return known;
    if (IsUtf8(bytes))
        return std::string(kUtf8Name);
    return DetectedCharset(bytes);
}

namespace {

// The page as UTF-8 in `storage`, or, when its bytes are already clean
// UTF-8, a view of them (no copy of a big page). A charset given from
// outside the page (`given`, an iconv name) yields only to a byte-order mark.
std::string_view PageText(std::string_view bytes, std::string& storage, const std::string& given = {})
{
    const std::string charset =
        given.empty() || !ByteOrderMarkCharset(bytes).empty() ? PageCharset(bytes) : given;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (charset.rfind("UTF-16", 0) == 0)
        bytes.remove_prefix(2);
    if (charset != kUtf8Name) {
        storage = ConvertToUtf8(bytes, charset);
        return storage;
    }
    std::optional<std::string> cleaned = CleanedUtf8(bytes);
    if (!cleaned)
        return bytes;
    storage = std::move(*cleaned);
    return storage;
}

} // namespace

std::string PageAsUtf8(std::string_view bytes)
{
    std::string storage;
    const std::string_view text = PageText(bytes, storage);
    return storage.empty() ? std::string(text) : storage;
}

// The parser and the reader of its events for one page.
namespace {

// What the article scope keeps of a page at most (its text, elements and
// events) before it lays the page out whole: pages up to several megabytes
// are looked at whole, and a bigger one takes no more memory than the
// readable text of the whole page.
constexpr std::size_t kArticleBudget = 32u << 20;

} // namespace

struct ReadablePage::Parse {
    Parse(std::int32_t charsPerLine, PageScope scope, TextForm form = TextForm::Plain) : reader(charsPerLine)
    {
        if (form == TextForm::Markdown)
            markdown = std::make_unique<markdown::Writer>(charsPerLine);
        if (scope == PageScope::Article)
            events = std::make_unique<readable::PageEvents>(Out(), kArticleBudget, markdown != nullptr);
        readable::PageSink* sink = events ? static_cast<readable::PageSink*>(events.get()) : &Out();
        if (markdown && events) {
            baseWatch = std::make_unique<markdown::BaseWatch>(*events, *markdown);
            sink = baseWatch.get();
        }
        htmlSAXHandler sax{};
        sax.startElement = &PageReader::OnStart;
        sax.endElement = &PageReader::OnEnd;
        sax.characters = &PageReader::OnText;
        sax.ignorableWhitespace = &PageReader::OnText;
        sax.warning = &PageReader::Ignore;
        sax.error = &PageReader::Ignore;
        sax.fatalError = &PageReader::Ignore;
        parser.reset(lib.htmlCreatePushParserCtxt(&sax, sink, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8));
        if (parser)
            lib.htmlCtxtUseOptions(parser.get(),
                               HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
    }

    LineText Finish()
    {
        if (!parser)
            return {};
        lib.htmlParseChunk(parser.get(), nullptr, 0, 1);
        if (events && !events->Overflowed()) {
            events->Close();
            const std::vector<readable::PageEvents::Shown> shown = readable::ArticleShown(*events);
            events->Replay(Out(), &shown);
        }
        events.reset();
        LineText lines = markdown ? markdown->Finish() : reader.Finish();
        if (platform::ActiveCodePage() == platform::CodePage::Utf8)
            return lines;
        LineText converted;
        for (std::size_t i = 0; i < lines.size(); ++i)
            converted.push_back(platform::FromUtf8(lines[i]));
        return converted;
    }

    // Where the page's events are laid out.
    readable::PageSink& Out() { return markdown ? static_cast<readable::PageSink&>(*markdown) : reader; }

    const readable::Libraries& lib = readable::ReadableLibraries(); // first: the members below use it
    PageReader reader;
    std::unique_ptr<markdown::Writer> markdown;      // TextForm::Markdown
    std::unique_ptr<readable::PageEvents> events;    // the article scope: the page is kept until its end
    std::unique_ptr<markdown::BaseWatch> baseWatch;  // Markdown of the article: the <base> of the head
    std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser{nullptr, lib.htmlFreeParserCtxt};
    Feeder feeder;
};

namespace {

// Bytes enough to hold a page's charset declaration (DeclaredCharset).
constexpr std::size_t kCharsetHead = 16 * 1024;

} // namespace

ReadablePage::ReadablePage(std::int32_t charsPerLine, PageScope scope, TextForm form)
    : charsPerLine_(charsPerLine), scope_(scope), form_(form)
{
    readable::ReadableLibraries(); // a missing library fails the page before it is read
}

ReadablePage::~ReadablePage() = default;

void ReadablePage::Add(std::string_view block, std::uint64_t fileSize)
{
    if (streamed_) {
        Stream(block, false);
        return;
    }
    if (decided_ && gathered_.capacity() < fileSize)
        gathered_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, SIZE_MAX / 2)));
    gathered_.append(block);
    if (!decided_ && gathered_.size() >= kCharsetHead)
        Decide();
}

void ReadablePage::Decide()
{
    decided_ = true;
    if (HeadCharset(gathered_) != kUtf8Name)
        return; // gathered whole
    streamed_ = true;
    parse_ = std::make_unique<Parse>(charsPerLine_, scope_, form_);
    std::string head = std::move(gathered_);
    gathered_ = std::string();
    std::string_view text = head;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Stream(text, false);
}

void ReadablePage::Stream(std::string_view bytes, bool last)
{
    std::string joined;
    if (!utf8Carry_.empty()) {
        joined = std::move(utf8Carry_);
        joined.append(bytes);
        bytes = joined;
    }
    const std::size_t whole = last ? bytes.size() : WithoutCutCharacter(bytes);
    const std::string_view complete = bytes.substr(0, whole);
    const std::optional<std::string> cleaned = CleanedUtf8(complete);
    std::string_view text = cleaned ? std::string_view(*cleaned) : complete;
    std::string withTag;
    if (!tagCarry_.empty()) {
        withTag = std::move(tagCarry_);
        withTag.append(text);
        text = withTag;
    }
    tagCarry_.assign(FeedWithoutEndTags(parse_->lib, parse_->parser.get(), parse_->feeder, text, last));
    utf8Carry_.assign(bytes.substr(whole));
}

namespace {

// The lines of a page whose charset needs all of its bytes: converted whole.
LineText WholePageLines(std::string_view bytes, std::int32_t charsPerLine, PageScope scope, TextForm form,
                        const std::string& givenCharset = {})
{
    std::string storage;
    const std::string_view text = PageText(bytes, storage, givenCharset); // may be a view of `bytes`
    ReadablePage::Parse parse(charsPerLine, scope, form);
    FeedWithoutEndTags(parse.lib, parse.parser.get(), parse.feeder, text, true);
    return parse.Finish();
}

} // namespace

LineText ReadablePage::Finish()
{
    if (!decided_)
        Decide(); // a small page: all of it is here
    if (streamed_) {
        Stream({}, true);
        return parse_->Finish();
    }
    return WholePageLines(gathered_, charsPerLine_, scope_, form_);
}

LineText ReadableHtmlToText(std::string_view bytes, std::int32_t charsPerLine, PageScope scope,
                            std::string_view declaredCharset, TextForm form)
{
    if (!declaredCharset.empty()) {
        const std::string given = CharsetForLabel(std::string(declaredCharset));
        if (!given.empty())
            return WholePageLines(bytes, charsPerLine, scope, form, given);
    }
    if (HeadCharset(bytes) != kUtf8Name)
        return WholePageLines(bytes, charsPerLine, scope, form); // in place rather than gathered
    ReadablePage page(charsPerLine, scope, form);
    for (std::size_t at = 0; at < bytes.size(); at += ReadablePage::kBlock)
        page.Add(bytes.substr(at, ReadablePage::kBlock));
    return page.Finish();
}

std::string EscapedText(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + line.size() / 8);
    for (const char c : line) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

platform::StringList EscapedTextLines(const platform::StringList& lines)
{
    platform::StringList escaped;
    escaped.reserve(lines.size());
    for (const auto& line : lines)
        escaped.push_back(EscapedText(line));
    return escaped;
}

} // namespace engine
