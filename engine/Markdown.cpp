#include "engine/Markdown.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace engine::markdown {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Stands for a blank that a filled paragraph may not be broken at (in a
// link's destination or a code span); written as a blank.
constexpr char kKeep = '\x01';
// Stands for a hard line break inside a paragraph.
constexpr char kBreak = '\n';
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiPunct(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------

enum class Kind : std::uint8_t {
    Inline, Block, Heading, Quote, List, Item, Pre, Code, Em, Strong, Strike,
    Link, Image, Br, Hr, Table, TablePart, Row, Cell, Caption, Head, Title, Base,
};

struct ElementKind {
    std::string_view name;
    Kind kind;
};

constexpr ElementKind kKinds[] = {
    {"a", Kind::Link},           {"address", Kind::Block},    {"article", Kind::Block},
    {"aside", Kind::Block},      {"b", Kind::Strong},         {"base", Kind::Base},
    {"blockquote", Kind::Quote}, {"body", Kind::Block},       {"br", Kind::Br},
    {"caption", Kind::Caption},  {"center", Kind::Block},     {"cite", Kind::Em},
    {"code", Kind::Code},        {"dd", Kind::Block},         {"del", Kind::Strike},
    {"details", Kind::Block},    {"dfn", Kind::Em},           {"dialog", Kind::Block},
    {"dir", Kind::List},         {"div", Kind::Block},        {"dl", Kind::Block},
    {"dt", Kind::Block},         {"em", Kind::Em},            {"fieldset", Kind::Block},
    {"figcaption", Kind::Block}, {"figure", Kind::Block},     {"footer", Kind::Block},
    {"form", Kind::Block},       {"frameset", Kind::Block},   {"h1", Kind::Heading},
    {"h2", Kind::Heading},       {"h3", Kind::Heading},       {"h4", Kind::Heading},
    {"h5", Kind::Heading},       {"h6", Kind::Heading},       {"head", Kind::Head},
    {"header", Kind::Block},     {"hgroup", Kind::Block},     {"hr", Kind::Hr},
    {"html", Kind::Block},       {"i", Kind::Em},             {"img", Kind::Image},
    {"kbd", Kind::Code},         {"legend", Kind::Block},     {"li", Kind::Item},
    {"listing", Kind::Pre},      {"main", Kind::Block},       {"menu", Kind::List},
    {"nav", Kind::Block},        {"ol", Kind::List},          {"option", Kind::Block},
    {"p", Kind::Block},          {"plaintext", Kind::Pre},    {"pre", Kind::Pre},
    {"s", Kind::Strike},         {"samp", Kind::Code},        {"section", Kind::Block},
    {"strike", Kind::Strike},    {"strong", Kind::Strong},    {"summary", Kind::Block},
    {"table", Kind::Table},      {"tbody", Kind::TablePart},  {"td", Kind::Cell},
    {"tfoot", Kind::TablePart},  {"th", Kind::Cell},          {"thead", Kind::TablePart},
    {"title", Kind::Title},      {"tr", Kind::Row},           {"tt", Kind::Code},
    {"ul", Kind::List},          {"var", Kind::Em},           {"xmp", Kind::Pre},
};

Kind KindOf(std::string_view name)
{
    const auto* const it = std::lower_bound(std::begin(kKinds), std::end(kKinds), name,
                                            [](const ElementKind& k, std::string_view n) { return k.name < n; });
    return it != std::end(kKinds) && it->name == name ? it->kind : Kind::Inline;
}

// The attributes the Markdown of an element needs.
struct Attrs {
    std::string href, src, alt, title, cls;
    bool hasHref = false, hasSrc = false, hasTitle = false, ordered = false;
    long start = 1;
    int colspan = 1, rowspan = 1;
};

int SpanOf(const char* value)
{
    const long n = std::strtol(value, nullptr, 10);
    return n < 1 ? 1 : n > 1000 ? 1000 : static_cast<int>(n);
}

Attrs AttrsOf(Kind kind, std::string_view name, readable::Attributes attributes)
{
    Attrs a;
    a.ordered = name == "ol";
    if (!attributes)
        return a;
    for (readable::Attributes at = attributes; at[0]; at += 2) {
        const std::string_view n = reinterpret_cast<const char*>(at[0]);
        const char* value = at[1] ? reinterpret_cast<const char*>(at[1]) : "";
        switch (kind) {
        case Kind::Link:
            if (n == "href") {
                a.href = value;
                a.hasHref = true;
            } else if (n == "title") {
                a.title = value;
                a.hasTitle = true;
            }
            break;
        case Kind::Image:
            if (n == "src") {
                a.src = value;
                a.hasSrc = true;
            } else if (n == "alt") {
                a.alt = value;
            } else if (n == "title") {
                a.title = value;
                a.hasTitle = true;
            }
            break;
        case Kind::Base:
            if (n == "href") {
                a.href = value;
                a.hasHref = true;
            }
            break;
        case Kind::Pre:
        case Kind::Code:
            if (n == "class")
                a.cls = value;
            break;
        case Kind::List:
            if (n == "start")
                a.start = std::strtol(value, nullptr, 10);
            break;
        case Kind::Cell:
            if (n == "colspan")
                a.colspan = SpanOf(value);
            else if (n == "rowspan")
                a.rowspan = SpanOf(value);
            break;
        default:
            break;
        }
    }
    return a;
}

bool NeedsAttrs(Kind kind)
{
    return kind == Kind::Link || kind == Kind::Image || kind == Kind::Base || kind == Kind::Pre ||
           kind == Kind::Code || kind == Kind::List || kind == Kind::Cell;
}

// The language of a code block from a class "language-x" or "lang-x".
std::string LanguageOf(std::string_view cls)
{
    std::size_t at = 0;
    while (at < cls.size()) {
        while (at < cls.size() && IsBlank(cls[at]))
            ++at;
        std::size_t end = at;
        while (end < cls.size() && !IsBlank(cls[end]))
            ++end;
        std::string_view word = cls.substr(at, end - at);
        for (const std::string_view prefix : {"language-", "lang-"}) {
            if (word.size() > prefix.size() && word.substr(0, prefix.size()) == prefix) {
                std::string lang;
                for (const char c : word.substr(prefix.size())) {
                    if (c != '`' && c != '~')
                        lang.push_back(c);
                }
                return lang;
            }
        }
        at = end;
    }
    return {};
}

std::size_t CharsOf(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::size_t LongestRun(std::string_view text, char c)
{
    std::size_t longest = 0, run = 0;
    for (const char d : text) {
        run = d == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// True when `word`, at the start of a line, could begin a block (a
// heading, a quote, a list item, a rule, a setext underline or a fence).
bool BeginsBlock(std::string_view word)
{
    if (word.empty())
        return false;
    if (std::string_view("#>-+=~*_`|").find(word[0]) != std::string_view::npos)
        return true;
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9')
        ++digits;
    return digits > 0 && digits < word.size() && (word[digits] == '.' || word[digits] == ')');
}

// Escapes what would begin a block at the start of a paragraph's line.
void EscapeLineStart(std::string& line)
{
    if (line.empty())
        return;
    // ('~' and '*' of the text are escaped everywhere; one here begins a
    // strikethrough or an emphasis.)
    if (std::string_view("#>-+=").find(line[0]) != std::string_view::npos) {
        line.insert(0, 1, '\\');
        return;
    }
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits > 0 && digits < line.size() && (line[digits] == '.' || line[digits] == ')'))
        line.insert(digits, 1, '\\');
}

// True for "&name;" or "&#123;" at `at`: a reference Markdown would decode.
bool EntityAt(std::string_view text, std::size_t at)
{
    std::size_t p = at + 1;
    if (p < text.size() && text[p] == '#')
        ++p;
    const std::size_t first = p;
    while (p < text.size() && IsAsciiAlnum(text[p]))
        ++p;
    return p > first && p < text.size() && text[p] == ';';
}

// `text` escaped for running text; `before` is the character written just
// before it (0: none).
std::string Escaped(std::string_view text, char before, bool inTable)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': case '*': case '`': case '[': case ']': case '<': case '~':
            out.push_back('\\');
            break;
        case '_': {
            const char prev = i > 0 ? text[i - 1] : before;
            const char next = i + 1 < text.size() ? text[i + 1] : 0;
            if (!IsAsciiAlnum(prev) || !IsAsciiAlnum(next))
                out.push_back('\\');
            break;
        }
        case '&':
            if (EntityAt(text, i))
                out.push_back('\\');
            break;
        case '|':
            if (inTable)
                out.push_back('\\');
            break;
        default:
            break;
        }
        out.push_back(c);
    }
    return out;
}

// A link's or an image's destination and title, as "(url "title")".
std::string Destination(std::string_view url, const std::string* title, bool inTable)
{
    std::string clean;
    for (const char c : url) {
        if (c != '\n' && c != '\r' && c != '\t')
            clean.push_back(c);
    }
    const bool pointed = clean.empty() || clean.find_first_of(" <>") != std::string::npos ||
                         std::any_of(clean.begin(), clean.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    std::string out = "(";
    if (pointed)
        out.push_back('<');
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '\\' || c == '(' || c == ')' || c == '<' || c == '>' || (c == '&' && EntityAt(clean, i)) ||
            (c == '|' && inTable))
            out.push_back('\\');
        out.push_back(c == ' ' ? kKeep : static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    }
    if (pointed)
        out.push_back('>');
    if (title) {
        out += kKeep;
        out += '"';
        for (std::size_t i = 0; i < title->size(); ++i) {
            const char c = (*title)[i];
            if (c == '"' || c == '\\' || (c == '&' && EntityAt(*title, i)) || (c == '|' && inTable))
                out.push_back('\\');
            out.push_back(IsBlank(c) ? kKeep : c);
        }
        out += '"';
    }
    out += ')';
    return out;
}

// Backtick runs longer than this are not read as a code span's (cmark-gfm).
constexpr std::size_t kLongestFence = 80;

// A code span of `code` (blanks collapsed) with enough backticks; escaped
// text when it holds a run of backticks too long for a fence.
std::string CodeSpan(std::string code, bool inTable)
{
    if (LongestRun(code, '`') >= kLongestFence)
        return Escaped(code, 0, inTable);
    const std::string fence(LongestRun(code, '`') + 1, '`');
    const bool pad = code.front() == '`' || code.back() == '`' || (code.front() == ' ' && code.back() == ' ');
    std::string out = fence;
    if (pad)
        out.push_back(kKeep);
    for (const char c : code) {
        if (c == '|' && inTable)
            out.push_back('\\');
        out.push_back(c == ' ' ? kKeep : c);
    }
    if (pad)
        out.push_back(kKeep);
    out += fence;
    return out;
}

std::string Collapsed(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// ---------------------------------------------------------------------------
// URLs
// ---------------------------------------------------------------------------

std::size_t SchemeEnd(std::string_view url)
{
    if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z')))
        return kNone;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return i;
        if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.')
            return kNone;
    }
    return kNone;
}

std::string WithoutDotSegments(std::string_view path)
{
    std::vector<std::string_view> out;
    const bool absolute = !path.empty() && path[0] == '/';
    std::size_t at = absolute ? 1 : 0;
    bool trailing = false;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view seg = path.substr(at, end - at);
        trailing = false;
        if (seg == "..") {
            if (!out.empty())
                out.pop_back();
            trailing = true;
        } else if (seg == ".") {
            trailing = true;
        } else {
            out.push_back(seg);
        }
        at = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0)
            result += '/';
        result += out[i];
    }
    if (trailing && (result.empty() || result.back() != '/'))
        result += '/';
    return result;
}

} // namespace

std::string ResolvedUrl(std::string_view base, std::string_view url)
{
    const std::size_t baseScheme = SchemeEnd(base);
    if (base.empty() || SchemeEnd(url) != kNone || baseScheme == kNone)
        return std::string(url);
    const std::string_view scheme = base.substr(0, baseScheme + 1); // with ':'
    std::string_view rest = base.substr(baseScheme + 1);
    rest = rest.substr(0, std::min(rest.find('#'), rest.size()));
    std::string_view authority;
    if (rest.substr(0, 2) == "//") {
        const std::size_t end = std::min(rest.find_first_of("/?", 2), rest.size());
        authority = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    const std::string_view basePath = rest.substr(0, std::min(rest.find('?'), rest.size()));
    if (url.substr(0, 2) == "//")
        return std::string(scheme) + std::string(url);
    if (url.empty())
        return std::string(scheme) + std::string(authority) + std::string(rest);
    if (url[0] == '#')
        return std::string(scheme) + std::string(authority) + std::string(rest) + std::string(url);
    if (url[0] == '?')
        return std::string(scheme) + std::string(authority) + std::string(basePath) + std::string(url);
    const std::size_t suffixAt = std::min(url.find_first_of("?#"), url.size());
    const std::string_view path = url.substr(0, suffixAt);
    const std::string_view suffix = url.substr(suffixAt);
    std::string merged;
    if (path[0] == '/') {
        merged = std::string(path);
    } else if (!authority.empty() && basePath.empty()) {
        merged = "/" + std::string(path);
    } else {
        const std::size_t slash = basePath.rfind('/');
        merged = std::string(slash == std::string_view::npos ? std::string_view() : basePath.substr(0, slash + 1)) +
                 std::string(path);
    }
    return std::string(scheme) + std::string(authority) + WithoutDotSegments(merged) + std::string(suffix);
}

std::string EscapedInline(std::string_view text, bool inTable) { return Escaped(text, 0, inTable); }

// ---------------------------------------------------------------------------
// The writer
// ---------------------------------------------------------------------------

struct Writer::State {
    explicit State(std::int32_t w) : width(w > 0 ? static_cast<std::size_t>(w) : 0) {}

    // An element of a table kept until the table ends (a table is written
    // only once it is known whether it holds data or lays out blocks).
    struct Kept {
        enum class Type : std::uint8_t { Start, End, Text } type = Type::Text;
        Kind kind = Kind::Inline;
        std::uint8_t level = 0;
        std::uint32_t attrs = 0;   // Start: index in keptAttrs + 1, 0: none
        std::size_t text = 0;      // Text: offset in keptText
        std::size_t size = 0;
    };
    struct Container {
        bool quote = false;
        std::string marker;     // an item's marker ("- ", "12. ")
        std::size_t indent = 0; // an item's width of marker
        bool markerPending = false;
        bool firstInList = false;
        bool interrupts = false; // may follow its list's parent's text without a blank line
        std::size_t lists = 0;   // an item's: the lists open when it began
        bool ownList = false;    // an item outside any list: the list it began
        bool shown = false;      // text of it written (readable text then shows its marker)
        long number = 0;         // an item's number (ordered lists)
        char delimiter = 0;      // and the delimiter of its marker
    };
    // The item that ended last at a depth of containers.
    struct Sibling {
        std::size_t lists = kNone; // the lists open when it began
        long next = 0;             // the number Markdown gives the item after it
        char delimiter = 0;
        std::size_t line = kNone; // the lines written when it ended
    };
    struct ListState {
        bool ordered = false;
        long next = 1;
        char delimiter = '-';
    };
    struct Open {
        Kind kind;
        std::size_t pos; // where its content begins in `inline_`; kNone: written as nothing
        std::string dest; // a link's destination and title
    };
    struct Cell {
        std::string text;
        bool empty = false;
    };
    static Cell EmptyCell()
    {
        Cell cell;
        cell.empty = true;
        return cell;
    }

    // --- the events ---------------------------------------------------------

    void Start(std::string_view name, readable::Attributes attributes)
    {
        const Kind kind = KindOf(name);
        const std::uint8_t level = kind == Kind::Heading ? static_cast<std::uint8_t>(name[1] - '0') : 0;
        if (keeping) {
            Keep(Kept::Type::Start, kind, level, NeedsAttrs(kind) ? AttrsOf(kind, name, attributes) : Attrs());
            return;
        }
        if (kind == Kind::Table && cellMode == 0) {
            keeping = true;
            keptTables = 0;
            Keep(Kept::Type::Start, kind, level, Attrs());
            return;
        }
        OnStart(kind, level, NeedsAttrs(kind) ? AttrsOf(kind, name, attributes) : Attrs());
    }

    void End(std::string_view name)
    {
        const Kind kind = KindOf(name);
        if (keeping) {
            Keep(Kept::Type::End, kind, 0, Attrs());
            if (keptTables == 0)
                WriteTable();
            return;
        }
        OnEnd(kind);
    }

    void Text(std::string_view text)
    {
        if (keeping) {
            Kept k;
            k.type = Kept::Type::Text;
            k.text = keptText.size();
            k.size = text.size();
            keptText.append(text);
            kept.push_back(k);
            return;
        }
        OnText(text);
    }

    void Keep(Kept::Type type, Kind kind, std::uint8_t level, Attrs attrs)
    {
        Kept k;
        k.type = type;
        k.kind = kind;
        k.level = level;
        if (kind == Kind::Table)
            type == Kept::Type::Start ? ++keptTables : --keptTables;
        if (type == Kept::Type::Start && NeedsAttrs(kind)) {
            keptAttrs.push_back(std::move(attrs));
            k.attrs = static_cast<std::uint32_t>(keptAttrs.size());
        }
        kept.push_back(k);
    }

    void OnStart(Kind kind, std::uint8_t level, const Attrs& a)
    {
        if (inHead > 0 && kind != Kind::Title && kind != Kind::Base)
            return;
        switch (kind) {
        case Kind::Head:
            ++inHead;
            break;
        case Kind::Title:
            inTitle = true;
            title.clear();
            break;
        case Kind::Base:
            if (a.hasHref && !baseSet)
                SetBase(a.href);
            break;
        case Kind::Block:
        case Kind::TablePart:
        case Kind::Row:
        case Kind::Cell:
        case Kind::Caption:
        case Kind::Table:
            BlockBoundary();
            break;
        case Kind::Heading:
            BlockBoundary();
            if (cellMode == 0)
                heading = level;
            break;
        case Kind::Quote:
            BlockBoundary();
            if (cellMode == 0)
                {
                    Container quote;
                    quote.quote = true;
                    containers.push_back(quote);
                }
            break;
        case Kind::List:
            BlockBoundary();
            if (cellMode == 0) {
                ListState list;
                list.ordered = a.ordered;
                list.next = std::clamp(a.start, 0L, 999999999L);
                const bool adjacent = listEndLine == lines.size() && listEndDepth == containers.size();
                if (a.ordered) {
                    list.delimiter = adjacent && lastDelimiter == '.' ? ')' : '.';
                } else {
                    // Not the bullet of a list just ended (the two would be
                    // one), nor that of the item whose marker begins the
                    // same line ("- - -" would be a rule).
                    const char outer = !containers.empty() && !containers.back().quote &&
                                               containers.back().markerPending
                                           ? containers.back().marker[0]
                                           : 0;
                    for (const char bullet : {'-', '*', '+'}) {
                        list.delimiter = bullet;
                        if (bullet != outer && !(adjacent && bullet == lastDelimiter))
                            break;
                    }
                }
                lists.push_back(list);
                itemsInList.push_back(0);
            }
            break;
        case Kind::Item:
            BlockBoundary();
            if (cellMode == 0)
                StartItem();
            break;
        case Kind::Pre:
            if (pre++ == 0) {
                BlockBoundary();
                preText.clear();
                preLang = LanguageOf(a.cls);
            }
            break;
        case Kind::Code:
            if (pre > 0) {
                if (preLang.empty() && Collapsed(preText).empty())
                    preLang = LanguageOf(a.cls);
            } else if (code++ == 0) {
                SettleText();
            }
            break;
        case Kind::Em:
        case Kind::Strong:
        case Kind::Strike:
            if (pre == 0)
                OpenSpan(kind, {});
            break;
        case Kind::Link:
            if (pre == 0) {
                if (!a.hasHref) {
                    opens.push_back({kind, kNone, std::string()});
                    break;
                }
                const std::string url = ResolvedUrl(base, a.href);
                OpenSpan(kind, Destination(url, a.hasTitle ? &a.title : nullptr, pipes));
            }
            break;
        case Kind::Image:
            if (pre == 0 && a.hasSrc)
                Image(a);
            break;
        case Kind::Br:
            if (pre > 0)
                preText.push_back('\n');
            else
                HardBreak();
            break;
        case Kind::Hr:
            BlockBoundary();
            if (cellMode == 0)
                WriteBlock({"___"}, false);
            break;
        case Kind::Inline:
            break;
        }
    }

    void OnEnd(Kind kind)
    {
        if (inHead > 0 && kind != Kind::Head && kind != Kind::Title && kind != Kind::Base)
            return;
        switch (kind) {
        case Kind::Head:
            --inHead;
            break;
        case Kind::Title:
            if (inTitle) {
                inTitle = false;
                const int head = std::exchange(inHead, 0);
                BlockBoundary();
                OnText(title);
                BlockBoundary();
                inHead = head;
            }
            break;
        case Kind::Block:
        case Kind::TablePart:
        case Kind::Row:
        case Kind::Cell:
        case Kind::Caption:
        case Kind::Table:
            BlockBoundary();
            break;
        case Kind::Heading:
            BlockBoundary();
            heading = 0;
            break;
        case Kind::Quote:
            BlockBoundary();
            if (cellMode == 0 && !containers.empty() && containers.back().quote)
                containers.pop_back();
            break;
        case Kind::List:
            BlockBoundary();
            if (cellMode == 0 && !lists.empty()) {
                lastDelimiter = lists.back().delimiter;
                lists.pop_back();
                itemsInList.pop_back();
                listEndLine = lines.size();
                listEndDepth = containers.size();
                needBlank = true;
            }
            break;
        case Kind::Item:
            BlockBoundary();
            if (cellMode == 0)
                EndItem();
            break;
        case Kind::Pre:
            if (pre > 0 && --pre == 0)
                WritePre();
            break;
        case Kind::Code:
            if (pre == 0 && code > 0 && --code == 0)
                SettleCode();
            break;
        case Kind::Em:
        case Kind::Strong:
        case Kind::Strike:
        case Kind::Link:
            if (pre == 0 && !opens.empty()) {
                SettleText();
                SettleCode();
                CloseSpan(opens.back());
                opens.pop_back();
            }
            break;
        case Kind::Base:
        case Kind::Image:
        case Kind::Br:
        case Kind::Hr:
        case Kind::Inline:
            break;
        }
    }

    void OnText(std::string_view text)
    {
        if (inTitle) {
            title.append(text);
            return;
        }
        if (inHead > 0)
            return;
        if (pre > 0) {
            preText.append(text);
            return;
        }
        std::string& to = code > 0 ? codeText : pending;
        for (const char c : text) {
            if (IsBlank(c)) {
                if (to.empty() || to.back() != ' ')
                    to.push_back(' ');
            } else if (c == kKeep) {
                to.append(kReplacement);
            } else {
                to.push_back(c);
            }
        }
    }

    // --- inline text --------------------------------------------------------

    char LastWritten() const { return inlineText.empty() ? 0 : inlineText.back(); }

    void SettleText()
    {
        if (pending.empty())
            return;
        const char last = LastWritten();
        if (pending.front() == ' ' && (last == 0 || last == ' ' || last == kBreak))
            pending.erase(0, 1);
        if (!pending.empty())
            CheckLastCloser(pending);
        inlineText += Escaped(pending, last, pipes);
        pending.clear();
    }

    void SettleCode()
    {
        if (codeText.empty())
            return;
        std::string text = std::move(codeText);
        codeText.clear();
        const std::size_t lead = text.find_first_not_of(' ');
        if (lead == std::string::npos) {
            AddBlank();
            return;
        }
        const std::size_t tail = text.size() - 1 - text.find_last_not_of(' ');
        if (lead > 0)
            AddBlank();
        std::string code = text.substr(lead, text.size() - lead - tail);
        // A code span right after another would make one run of their
        // backticks: the two are written as one. An emphasis that begins
        // between them begins before both instead: its delimiter between
        // them would be taken back if it closed before a letter, and the
        // backticks would meet again. (A link between them keeps its '['
        // there: they never meet.)
        const auto between = [this](const Open& o) {
            return o.pos != kNone && o.pos > lastCode.begin && o.pos <= lastCode.end;
        };
        const bool linkBetween =
            std::any_of(opens.begin(), opens.end(), [&](const Open& o) { return o.kind == Kind::Link && between(o); });
        if (lead == 0 && lastCode.end != 0 && lastCode.end == inlineText.size() && !linkBetween) {
            for (Open& o : opens) {
                if (between(o))
                    o.pos = lastCode.begin;
            }
            inlineText.resize(lastCode.begin);
            code = lastCode.text + code;
        }
        lastCode.begin = inlineText.size();
        inlineText += CodeSpan(code, pipes);
        lastCode.end = inlineText.size();
        lastCode.text = code;
        if (tail > 0)
            inlineText.push_back(' ');
    }

    void AddBlank()
    {
        if (!inlineText.empty() && inlineText.back() != ' ' && inlineText.back() != kBreak)
            inlineText.push_back(' ');
    }

    // Text and code under way are written; a code span open goes on after.
    void Settle()
    {
        SettleText();
        SettleCode();
    }

    void OpenSpan(Kind kind, std::string dest)
    {
        Settle();
        // Emphasis inside the same emphasis, or a link inside a link, is
        // written as its content only.
        for (const Open& o : opens) {
            if (o.kind == kind && o.pos != kNone) {
                opens.push_back({kind, kNone, std::string()});
                return;
            }
        }
        // (A closing delimiter just before stays to be checked: the span's
        // own delimiter cannot follow it, so its content does.)
        opens.push_back({kind, inlineText.size(), std::move(dest)});
    }

    // An emphasis whose closing delimiter follows a punctuation mark closes
    // only before a blank or a punctuation mark: before the letter `next`,
    // it is taken back and its content left plain. So are those it closed
    // right after (their closing delimiters then meet the letter too).
    void CheckLastCloser(const std::string& next)
    {
        const bool closes = IsBlank(next[0]) || IsAsciiPunct(next[0]) || BlankAt(next, 0) > 0;
        while (!closes && !closers.empty() && closers.back().end == inlineText.size()) {
            const Closer last = closers.back();
            closers.pop_back();
            const std::size_t d = last.length;
            const std::size_t closer = inlineText.size() - d;
            inlineText.erase(closer, d);
            inlineText.erase(last.from, d);
            auto shifted = [&](std::size_t pos) {
                return pos - (pos >= closer + d ? d : 0) - (pos >= last.from + d ? d : 0);
            };
            for (Open& o : opens) {
                if (o.pos != kNone)
                    o.pos = shifted(o.pos);
            }
            for (Closer& c : closers) {
                c.from = shifted(c.from);
                c.end = shifted(c.end);
            }
            lastCode.end = 0;
        }
        closers.clear();
    }

    static std::size_t BlankAt(const std::string& text, std::size_t at)
    {
        if (text[at] == ' ' || text[at] == kBreak)
            return 1;
        return text.compare(at, 2, "\xC2\xA0") == 0 ? 2 : 0; // a no-break space
    }
    static std::size_t BlankBefore(const std::string& text, std::size_t at)
    {
        if (text[at - 1] == ' ' || text[at - 1] == kBreak)
            return 1;
        return at >= 2 && text.compare(at - 2, 2, "\xC2\xA0") == 0 ? 2 : 0;
    }

    // Writes the delimiters of `open` around its content so far.
    void CloseSpan(const Open& open)
    {
        if (open.pos == kNone || open.pos > inlineText.size())
            return;
        std::size_t from = open.pos;
        while (from < inlineText.size() && BlankAt(inlineText, from) > 0)
            from += BlankAt(inlineText, from);
        std::size_t to = inlineText.size();
        while (to > from && BlankBefore(inlineText, to) > 0)
            to -= BlankBefore(inlineText, to);
        if (to == from)
            return; // nothing shown: no link, no emphasis
        if (open.kind == Kind::Link) {
            inlineText.insert(to, "]" + open.dest);
            inlineText.insert(from, "[");
            closers.clear(); // a closing delimiter before "]" closes
            EscapeBang(from);
            return;
        }
        std::string_view delimiter = open.kind == Kind::Em ? "*" : open.kind == Kind::Strong ? "**" : "~~";
        // An opening delimiter between a letter and a punctuation mark opens
        // nothing: the text is then left plain.
        const char before = from > 0 ? inlineText[from - 1] : ' ';
        const char first = inlineText[from];
        if (IsAsciiPunct(first) && !IsBlank(before) && before != kKeep && !IsAsciiPunct(before))
            return;
        // Right after another delimiter, the two would make one run.
        if ((before == '*' || before == '~' || before == '_') && !EscapedAt(from - 1))
            return;
        // Between two punctuation marks a '*' could close an emphasis
        // around this one (its '*' is written when it ends): '_' cannot.
        const bool inEmphasis = std::any_of(opens.begin(), opens.end(), [&](const Open& o) {
            return &o != &open && o.pos != kNone && (o.kind == Kind::Em || o.kind == Kind::Strong);
        });
        if (open.kind != Kind::Strike && inEmphasis && IsAsciiPunct(before) && IsAsciiPunct(first))
            delimiter = open.kind == Kind::Em ? "_" : "__";
        inlineText.insert(to, delimiter);
        inlineText.insert(from, delimiter);
        const std::size_t d = delimiter.size();
        // (A closing '_' before a letter closes nothing either.)
        if (!IsAsciiPunct(inlineText[to + d - 1]) && delimiter[0] != '_') {
            closers.clear();
            return;
        }
        // Those closed right before this one stay to be checked with it.
        std::erase_if(closers, [&](const Closer& c) { return c.end != to; });
        for (Closer& c : closers) {
            c.from += c.from >= from ? d : 0;
            c.end += d;
        }
        closers.push_back({from, d, to + 2 * d});
    }

    // True when the character at `at` is escaped by a backslash.
    bool EscapedAt(std::size_t at) const
    {
        std::size_t slashes = 0;
        while (at > slashes && inlineText[at - 1 - slashes] == '\\')
            ++slashes;
        return slashes % 2 == 1;
    }

    // A '!' written just before a '[' at `at` would make it an image.
    void EscapeBang(std::size_t at)
    {
        if (at == 0 || inlineText[at - 1] != '!')
            return;
        std::size_t slashes = 0;
        while (at >= 2 + slashes && inlineText[at - 2 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 1)
            return;
        inlineText.insert(at - 1, 1, '\\');
        for (Open& o : opens) {
            if (o.pos != kNone && o.pos >= at)
                ++o.pos;
        }
        lastCode.end = 0;
        closers.clear();
    }

    void Image(const Attrs& a)
    {
        Settle();
        lastCode.end = 0;
        closers.clear();
        const std::size_t at = inlineText.size();
        inlineText += "![";
        inlineText += Escaped(Collapsed(a.alt), '[', pipes);
        inlineText += "]";
        inlineText += Destination(ResolvedUrl(base, a.src), a.hasTitle ? &a.title : nullptr, pipes);
        EscapeBang(at);
    }

    void HardBreak()
    {
        if (heading > 0 || cellMode > 0) {
            Settle();
            AddBlank();
            return;
        }
        Settle();
        while (!inlineText.empty() && inlineText.back() == ' ')
            inlineText.pop_back();
        if (inlineText.empty())
            return;
        if (inlineText.back() == kBreak) {
            BlockBoundary(); // a blank line: a new paragraph
            return;
        }
        inlineText.push_back(kBreak);
    }

    // --- blocks -------------------------------------------------------------

    // The text under way ends its block; inside a table cell, a blank.
    void BlockBoundary()
    {
        if (cellMode > 0) {
            Settle();
            AddBlank();
            return;
        }
        FlushLeaf();
    }

    void FlushLeaf()
    {
        Settle();
        // Spans still open end here and open again in the next block.
        for (auto it = opens.rbegin(); it != opens.rend(); ++it)
            CloseSpan(*it);
        std::string text = std::move(inlineText);
        inlineText.clear();
        closers.clear();
        lastCode.end = 0;
        for (Open& o : opens) {
            if (o.pos != kNone)
                o.pos = 0;
        }
        const std::size_t begin = text.find_first_not_of(std::string_view(" \n", 2));
        if (begin == std::string::npos)
            return;
        const std::size_t end = text.find_last_not_of(std::string_view(" \n", 2)) + 1;
        text = text.substr(begin, end - begin);
        if (heading > 0) {
            for (char& c : text) {
                if (c == kBreak || c == kKeep)
                    c = ' ';
            }
            if (text.back() == '#') {
                const std::size_t run = text.find_last_not_of('#');
                text.insert(run == std::string::npos ? 0 : run + 1, 1, '\\');
            }
            WriteBlock({std::string(heading, '#') + " " + text});
            return;
        }
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t stop = text.find(kBreak, at);
            if (stop == std::string::npos)
                stop = text.size();
            std::string line = text.substr(at, stop - at);
            while (!line.empty() && line.front() == ' ')
                line.erase(0, 1);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!line.empty()) {
                EscapeLineStart(line);
                if (!out.empty())
                    out.back() += '\\';
                Fill(line, out);
            }
            at = stop + 1;
        }
        WriteBlock(out);
        paragraphLast = !out.empty();
        paragraphDepth = containers.size();
    }

    // Appends the lines of `line` filled to the width, never broken before
    // a word that would begin a block.
    void Fill(const std::string& line, std::vector<std::string>& out) const
    {
        const std::size_t prefix = PrefixWidth();
        if (width == 0 || CharsOf(line) + prefix <= width) {
            out.push_back(line);
            return;
        }
        const std::size_t room = width > prefix + 1 ? width - prefix : 1;
        std::string current;
        std::size_t currentChars = 0;
        std::size_t at = 0;
        while (at < line.size()) {
            std::size_t end = line.find(' ', at);
            if (end == std::string::npos)
                end = line.size();
            const std::string_view word = std::string_view(line).substr(at, end - at);
            const std::size_t chars = CharsOf(word);
            if (current.empty()) {
                current = word;
                currentChars = chars;
            } else if (currentChars + 1 + chars <= room || BeginsBlock(word)) {
                current += ' ';
                current += word;
                currentChars += 1 + chars;
            } else {
                out.push_back(std::move(current));
                current = word;
                currentChars = chars;
            }
            at = end + 1;
        }
        if (!current.empty())
            out.push_back(std::move(current));
    }

    std::size_t PrefixWidth() const
    {
        std::size_t n = 0;
        for (const Container& c : containers)
            n += c.quote ? 2 : c.indent;
        return n;
    }

    // The outermost item whose marker is still to be written: the line
    // written next begins with its marker (and those of items inside it).
    const Container* FirstPendingItem() const
    {
        for (const Container& c : containers) {
            if (!c.quote && c.markerPending)
                return &c;
        }
        return nullptr;
    }

    // Writes a block's lines, after a blank line where blocks need one;
    // `words`: it shows text (not a rule, say).
    void WriteBlock(const std::vector<std::string>& block, bool words = true)
    {
        if (block.empty())
            return;
        if (words) {
            for (Container& c : containers)
                c.shown = true;
        }
        const Container* item = FirstPendingItem();
        bool blank = needBlank;
        if (needBlank && item)
            blank = item->firstInList && !item->interrupts;
        if (item && paragraphLast && paragraphDepth <= static_cast<std::size_t>(item - containers.data())) {
            // Right after a paragraph's line (of a container the item is
            // in, not of the item before it), only a bullet or "1." with
            // text begins an item; any other would go on the paragraph.
            const bool canInterrupt =
                (item->marker[0] < '0' || item->marker[0] > '9' ||
                 (item->marker.size() == 3 && item->marker[0] == '1')) &&
                !(block[0].empty() && item == &containers.back());
            blank = blank || !canInterrupt;
        }
        if (blank && !lines.empty() && lines.back().size() > 0)
            EmitLine({}, true);
        for (const std::string& line : block)
            EmitLine(line, false);
        needBlank = true;
        paragraphLast = false;
    }

    void EmitLine(std::string_view content, bool blank)
    {
        std::string line;
        for (Container& c : containers) {
            if (c.quote) {
                line += "> ";
            } else if (c.markerPending && !blank) {
                line += c.marker;
                c.markerPending = false;
            } else if (!c.markerPending) {
                line.append(c.indent, ' ');
            }
        }
        for (const char c : content)
            line.push_back(c == kKeep ? ' ' : c);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
    }

    void StartItem()
    {
        const bool loose = lists.empty();
        if (loose) {
            lists.push_back(ListState());
            itemsInList.push_back(0);
        }
        ListState& list = lists.back();
        Container item;
        // The item's delimiter: not that of a list ended just before (the
        // two would make one list) when it begins a list, nor the bullet of
        // the item whose marker begins the same line ("- - -" would be a
        // rule).
        const bool inItem = !containers.empty() && !containers.back().quote;
        // An item inside an item of the same list (or inside a quote in
        // one) begins a list of its own there.
        const bool insideSibling = std::any_of(containers.begin(), containers.end(), [this](const Container& c) {
            return !c.quote && c.lists == lists.size();
        });
        item.firstInList = itemsInList.back()++ == 0 || insideSibling;
        const bool afterList =
            item.firstInList && listEndLine == lines.size() && listEndDepth == containers.size();
        // The item before it in the same Markdown list, if any: Markdown
        // numbers the items of a list one by one from the first, so an item
        // whose number is not the next begins a list of its own.
        const std::size_t depth = containers.size();
        const Sibling* before = !item.firstInList && depth < siblings.size() && siblings[depth].lists == lists.size()
                                    ? &siblings[depth]
                                    : nullptr;
        const long number = list.next++;
        char delimiter = before ? before->delimiter : list.delimiter;
        // A list beginning right after an item of another list at its depth
        // (a list inside a list) is not that list either.
        const char afterItem = item.firstInList && depth < siblings.size() && siblings[depth].line == lines.size()
                                   ? siblings[depth].delimiter
                                   : 0;
        const char ended = afterList ? lastDelimiter : 0;
        if (list.ordered) {
            if (before && number != before->next) {
                delimiter = delimiter == '.' ? ')' : '.';
                item.firstInList = true;
            } else if (delimiter == afterItem || (delimiter == ended && afterItem == 0)) {
                delimiter = delimiter == '.' ? ')' : '.';
            }
        } else {
            const char outer = inItem && containers.back().markerPending ? containers.back().marker[0] : 0;
            if (delimiter == outer || delimiter == ended || delimiter == afterItem) {
                for (const char bullet : {'-', '*', '+'}) {
                    delimiter = bullet;
                    if (bullet != outer && bullet != afterItem && bullet != ended)
                        break;
                }
                item.firstInList = true;
            }
        }
        item.marker = list.ordered ? std::to_string(number) + delimiter + " " : std::string(1, delimiter) + " ";
        item.number = number;
        item.delimiter = delimiter;
        item.indent = item.marker.size();
        item.markerPending = true;
        item.lists = lists.size();
        item.ownList = loose;
        item.interrupts = inItem && (!list.ordered || (item.marker.rfind("1", 0) == 0 && item.marker.size() == 3));
        containers.push_back(item);
        if (!item.firstInList)
            needBlank = false;
        else
            needBlank = true;
    }

    void EndItem()
    {
        if (containers.empty() || containers.back().quote)
            return;
        // An empty item of a bullet list is left out (readable text shows
        // nothing of it), but where it comes before any text of the item
        // it is in (readable text then shows neither marker); one of an
        // ordered list keeps the numbers of those after it.
        bool inPendingItem = false;
        for (std::size_t i = containers.size() - 1; i-- > 0;) {
            if (!containers[i].quote) {
                inPendingItem = !containers[i].shown;
                break;
            }
        }
        const bool dropped =
            containers.back().markerPending && !lists.empty() && !lists.back().ordered && !inPendingItem;
        if (dropped) {
            --itemsInList.back();
        } else if (containers.back().markerPending) {
            const bool first = containers.back().firstInList;
            if (!first)
                needBlank = false;
            WriteBlock({std::string()});
        }
        const Container item = containers.back();
        containers.pop_back();
        if (siblings.size() <= containers.size())
            siblings.resize(containers.size() + 1);
        siblings[containers.size()] = {item.lists, item.number + 1, item.delimiter, lines.size()};
        needBlank = true; // but the next item of the list follows at once (StartItem)
        if (item.ownList) {
            lists.resize(item.lists - 1);
            itemsInList.resize(item.lists - 1);
        }
    }

    void WritePre()
    {
        std::string text;
        text.reserve(preText.size());
        for (std::size_t i = 0; i < preText.size(); ++i) {
            if (preText[i] == '\r') {
                text.push_back('\n');
                if (i + 1 < preText.size() && preText[i + 1] == '\n')
                    ++i;
            } else {
                text.push_back(preText[i]);
            }
        }
        preText.clear();
        if (!text.empty() && text.front() == '\n')
            text.erase(0, 1);
        const bool nothing = text.empty();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        if (text.find_first_not_of(" \t\n\f") == std::string::npos) {
            if (!nothing && cellMode == 0)
                WriteBlock({"```", std::string(), std::string(), "```"}, false);
            return;
        }
        if (cellMode > 0) {
            for (char& c : text) {
                if (IsBlank(c))
                    c = ' ';
            }
            OnText(text);
            return;
        }
        const std::string fence(std::max<std::size_t>(3, LongestRun(text, '`') + 1), '`');
        std::vector<std::string> block{fence + preLang};
        std::size_t at = 0;
        while (at <= text.size()) {
            std::size_t stop = text.find('\n', at);
            if (stop == std::string::npos)
                stop = text.size();
            block.push_back(text.substr(at, stop - at));
            at = stop + 1;
        }
        block.push_back(fence);
        WriteBlock(block);
    }

    // --- tables -------------------------------------------------------------

    void WriteTable()
    {
        keeping = false;
        std::vector<Kept> events = std::move(kept);
        std::string text = std::move(keptText);
        std::vector<Attrs> attrs = std::move(keptAttrs);
        kept.clear();
        keptText.clear();
        keptAttrs.clear();
        static const Attrs kNoAttrs;
        auto attrsOf = [&](const Kept& k) -> const Attrs& { return k.attrs ? attrs[k.attrs - 1] : kNoAttrs; };
        if (LaysOutBlocksOf(events, text)) {
            // The outer table's own elements stand for blocks; a table
            // inside is kept and written in its turn.
            for (std::size_t i = 0; i < events.size(); ++i) {
                const Kept& k = events[i];
                if (i == 0 || i + 1 == events.size()) {
                    BlockBoundary();
                    continue;
                }
                ReplayKept(k, attrsOf(k), text);
            }
            return;
        }
        BlockBoundary();
        ++cellMode;
        std::vector<std::vector<Cell>> rows;
        std::vector<int> carried; // rows a cell above still spans, by column
        std::string lead;         // a caption and text outside the cells, before them
        std::string trail;        // and after them (in page order)
        bool inCell = false;
        std::size_t cellAt = 0; // the column of the cell under way
        auto takeInline = [&]() {
            Settle();
            for (auto it = opens.rbegin(); it != opens.rend(); ++it)
                CloseSpan(*it);
            std::string t = std::move(inlineText);
            inlineText.clear();
        closers.clear();
        lastCode.end = 0;
            for (Open& o : opens) {
                if (o.pos != kNone)
                    o.pos = 0;
            }
            for (char& c : t) {
                if (c == kBreak)
                    c = ' ';
            }
            const std::size_t b = t.find_first_not_of(' ');
            if (b == std::string::npos)
                return std::string();
            return t.substr(b, t.find_last_not_of(' ') + 1 - b);
        };
        auto endCell = [&]() {
            std::string t = takeInline();
            if (inCell && !rows.empty()) {
                rows.back()[cellAt].text = std::move(t);
            } else if (!t.empty()) {
                std::string& to = rows.empty() ? lead : trail;
                if (!to.empty())
                    to += ' ';
                to += t;
            }
            inCell = false;
            pipes = false;
        };
        auto fillCarried = [&](std::vector<Cell>& row) {
            while (row.size() < carried.size() && carried[row.size()] > 0) {
                --carried[row.size()];
                row.push_back(EmptyCell());
            }
        };
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            const Kept& k = events[i];
            const bool start = k.type == Kept::Type::Start;
            if (k.type == Kept::Type::Text) {
                OnText(std::string_view(text).substr(k.text, k.size));
                continue;
            }
            switch (k.kind) {
            case Kind::Row:
                endCell();
                if (start) {
                    rows.emplace_back();
                    fillCarried(rows.back());
                } else if (!rows.empty()) {
                    std::vector<Cell>& row = rows.back();
                    for (std::size_t c = row.size(); c < carried.size(); ++c) {
                        if (carried[c] > 0) {
                            --carried[c];
                            row.resize(c + 1, EmptyCell());
                        }
                    }
                }
                break;
            case Kind::Cell:
                endCell();
                if (start) {
                    if (rows.empty())
                        rows.emplace_back();
                    std::vector<Cell>& row = rows.back();
                    fillCarried(row);
                    const Attrs& a = attrsOf(k);
                    const std::size_t column = row.size();
                    cellAt = column;
                    row.push_back(Cell());
                    for (int s = 1; s < a.colspan; ++s)
                        row.push_back(EmptyCell());
                    if (a.rowspan > 1) {
                        if (carried.size() < row.size())
                            carried.resize(row.size(), 0);
                        for (std::size_t c = column; c < row.size(); ++c)
                            carried[c] = a.rowspan - 1;
                    }
                    inCell = true;
                    pipes = true;
                }
                break;
            case Kind::Caption:
            case Kind::TablePart:
                endCell();
                break;
            default:
                start ? OnStart(k.kind, k.level, attrsOf(k)) : OnEnd(k.kind);
                break;
            }
        }
        endCell();
        --cellMode;
        std::size_t columns = 0;
        for (const auto& row : rows)
            columns = std::max(columns, row.size());
        if (!lead.empty()) {
            EscapeLineStart(lead);
            WriteBlock({lead});
        }
        auto writeTrail = [&] {
            if (!trail.empty()) {
                EscapeLineStart(trail);
                WriteBlock({trail});
            }
        };
        if (columns == 0) {
            writeTrail();
            return;
        }
        std::vector<std::string> block;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::string line = "|";
            for (std::size_t c = 0; c < columns; ++c) {
                line += ' ';
                if (c < rows[r].size())
                    line += rows[r][c].text;
                line += " |";
            }
            block.push_back(std::move(line));
            if (r == 0) {
                std::string rule = "|";
                for (std::size_t c = 0; c < columns; ++c)
                    rule += " --- |";
                block.push_back(std::move(rule));
            }
        }
        WriteBlock(block);
        writeTrail();
    }

    // A table whose cells hold blocks (or that has a single cell) lays them
    // out: its cells are written as the blocks they hold. So does one with
    // text outside its cells (a caption, say) between cells with text: a
    // pipe table could not give them in the page's order.
    static bool LaysOutBlocksOf(const std::vector<Kept>& events, const std::string& text)
    {
        int tables = 0;
        std::size_t cells = 0;
        bool begun = false, inCell = false, textBetween = false;
        for (const Kept& k : events) {
            const bool shows =
                (k.type == Kept::Type::Text &&
                 std::any_of(text.begin() + static_cast<std::ptrdiff_t>(k.text),
                             text.begin() + static_cast<std::ptrdiff_t>(k.text + k.size), [](char c) { return !IsBlank(c); })) ||
                (k.type == Kept::Type::Start && k.kind == Kind::Image);
            if (shows) {
                if (inCell && textBetween)
                    return true;
                textBetween = textBetween || (!inCell && begun);
            }
            if (k.kind == Kind::Row || k.kind == Kind::Cell || k.kind == Kind::Caption || k.kind == Kind::TablePart) {
                inCell = k.type == Kept::Type::Start && k.kind == Kind::Cell;
                begun = begun || (k.type == Kept::Type::Start && (k.kind == Kind::Row || k.kind == Kind::Cell));
            }
            if (k.type != Kept::Type::Start)
                continue;
            switch (k.kind) {
            case Kind::Table:
                if (++tables > 1)
                    return true;
                break;
            case Kind::Heading: case Kind::Pre: case Kind::Quote: case Kind::List: case Kind::Hr: case Kind::Item:
                return true;
            case Kind::Cell:
                ++cells;
                break;
            default:
                break;
            }
        }
        return cells < 2;
    }

    void ReplayKept(const Kept& k, const Attrs& a, const std::string& text)
    {
        switch (k.type) {
        case Kept::Type::Text:
            if (keeping)
                Text(std::string_view(text).substr(k.text, k.size));
            else
                OnText(std::string_view(text).substr(k.text, k.size));
            return;
        case Kept::Type::Start:
            if (keeping) {
                Keep(Kept::Type::Start, k.kind, k.level, a);
            } else if (k.kind == Kind::Table) {
                keeping = true;
                keptTables = 0;
                Keep(Kept::Type::Start, k.kind, k.level, Attrs());
            } else {
                OnStart(k.kind, k.level, a);
            }
            return;
        case Kept::Type::End:
            if (keeping) {
                Keep(Kept::Type::End, k.kind, 0, Attrs());
                if (keptTables == 0)
                    WriteTable();
            } else {
                OnEnd(k.kind);
            }
            return;
        }
    }

    void SetBase(std::string_view href)
    {
        base = std::string(href);
        baseSet = true;
    }

    LineText Finish()
    {
        if (keeping) {
            while (keptTables > 0)
                Keep(Kept::Type::End, Kind::Table, 0, Attrs());
            WriteTable();
        }
        pre = 0;
        if (!preText.empty())
            WritePre();
        code = 0;
        FlushLeaf();
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        LineText out;
        for (const std::string& line : lines)
            out.push_back(line);
        *this = State(static_cast<std::int32_t>(width));
        return out;
    }

    std::size_t width;
    std::vector<std::string> lines;
    bool needBlank = false;
    std::vector<Container> containers;
    std::vector<ListState> lists;
    std::vector<Sibling> siblings;
    bool paragraphLast = false; // the last line written is a paragraph's
    std::size_t paragraphDepth = 0; // the containers it is in
    std::vector<int> itemsInList;
    std::size_t listEndLine = kNone;
    std::size_t listEndDepth = 0;
    char lastDelimiter = '-';

    std::string inlineText; // the block under way, in Markdown
    std::string pending;    // its text not yet escaped
    std::string codeText;   // a code span's text under way
    std::vector<Open> opens;
    struct Closer {
        std::size_t from = 0;   // where its opening delimiter stands
        std::size_t length = 0; // of each delimiter
        std::size_t end = 0;    // the end of its closing delimiter
    };
    std::vector<Closer> closers; // after punctuation, at the end of `inlineText`, innermost first
    struct CodeWritten {
        std::size_t begin = 0, end = 0; // the last code span in `inlineText`; end 0: none
        std::string text;
    } lastCode;
    int code = 0;
    int heading = 0;
    int cellMode = 0;
    bool pipes = false; // inside a table cell: '|' is escaped

    int pre = 0;
    std::string preText;
    std::string preLang;

    int inHead = 0;
    bool inTitle = false;
    std::string title;
    std::string base;
    bool baseSet = false;

    bool keeping = false;
    int keptTables = 0;
    std::vector<Kept> kept;
    std::string keptText;
    std::vector<Attrs> keptAttrs;
};

Writer::Writer(std::int32_t width) : s_(std::make_unique<State>(width)) {}

Writer::~Writer() = default;

void Writer::Start(std::string_view name, readable::Attributes attributes)
{
    ++depth_;
    if (skipFrom_ != 0)
        return;
    if (readable::LeftOut(name, attributes) || (name == "title" && titleSeen_)) {
        skipFrom_ = depth_;
        return;
    }
    if (name == "title")
        titleSeen_ = true;
    s_->Start(name, attributes);
}

void Writer::End(std::string_view name)
{
    const int depth = depth_--;
    if (skipFrom_ != 0) {
        if (depth == skipFrom_)
            skipFrom_ = 0;
        return;
    }
    s_->End(name);
}

void Writer::Text(std::string_view utf8)
{
    if (skipFrom_ == 0)
        s_->Text(utf8);
}

void Writer::SetBase(std::string_view href) { s_->SetBase(href); }

LineText Writer::Finish()
{
    depth_ = 0;
    skipFrom_ = 0;
    titleSeen_ = false;
    return s_->Finish();
}

void BaseWatch::Start(std::string_view name, readable::Attributes attributes)
{
    if (!seen_ && name == "base" && attributes) {
        for (readable::Attributes a = attributes; a[0]; a += 2) {
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), "href") == 0 && a[1]) {
                writer_.SetBase(reinterpret_cast<const char*>(a[1]));
                seen_ = true;
                break;
            }
        }
    }
    next_.Start(name, attributes);
}

} // namespace engine::markdown



