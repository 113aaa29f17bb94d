#include "engine/Readable.h"

#include "engine/Article.h"
#include "engine/Markdown.h"
#include "engine/PageCharset.h"
#include "engine/PageEvents.h"
#include "engine/ParserFeed.h"
#include "engine/RawTextSkip.h"
#include "engine/ReadableLayout.h"
#include "engine/ReadableLibraries.h"
#include "engine/ReadableWork.h"
#include "platform/CodePage.h"
#include "platform/Encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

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

// The elements that belong in a page's head. The parser keeps an element
// it does not know (article, main, a custom element) in the head when no
// <body> came before it; a browser starts the body there, and so do we.
bool readable::BelongsInHead(std::string_view name)
{
    static constexpr std::string_view kHeadElements[] = {"base",     "link",   "meta",     "noscript", "object",
                                                         "script",   "style",  "template", "title"};
    return std::find(std::begin(kHeadElements), std::end(kHeadElements), name) != std::end(kHeadElements);
}

namespace {

// Lays out the events of a page, as the parser gives them or as they are
// given again from PageEvents.
class PageReader final : public readable::PageSink {
public:
    explicit PageReader(std::int32_t width) : layout_(width) {}

    // The parser's callbacks: each is given the parser, which holds the
    // sink of its events.
    static void OnStart(void* parser, const xmlChar* name, const xmlChar** attributes)
    {
        SinkOf(parser).Start(reinterpret_cast<const char*>(name), attributes);
    }
    static void OnEnd(void* parser, const xmlChar* name)
    {
        SinkOf(parser).End(reinterpret_cast<const char*>(name));
    }
    static void OnText(void* parser, const xmlChar* text, int length)
    {
        SinkOf(parser).Text(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        readable::PassOverRawText(static_cast<htmlParserCtxtPtr>(parser), static_cast<std::size_t>(length));
    }
    static void Ignore(void*, const char*, ...) {}
    static readable::PageSink& SinkOf(void* parser)
    {
        return *static_cast<readable::PageSink*>(static_cast<htmlParserCtxtPtr>(parser)->_private);
    }

    LineText Finish() { return layout_.Finish(); }

    void Start(std::string_view name, const xmlChar** attributes) override
    {
        ++depth_;
        if (skipFrom_ != 0)
            return;
        const Role role = RoleOf(name);
        if (inHead_ && !readable::BelongsInHead(name))
            inHead_ = false;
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

} // namespace

// The parser and the reader of its events for one page.
namespace {

// What the article scope keeps of a page (its text, elements and events,
// and what its choice will hold for each element) before it lays the page
// out whole, as the readable text of the whole page is laid out: 2 MB, and
// two bytes more for each byte of the page read, up to 32 MB. A page whose
// markup is far heavier than its bytes (a long table of contents, source
// code with every word marked up) would keep many times its size; so the
// article mode takes memory in proportion to the page, as the readable
// mode does.
constexpr std::size_t kArticleFloor = std::size_t{2} << 20;
constexpr std::size_t kArticlePerByte = 2;
constexpr std::size_t kArticleMost = std::size_t{32} << 20;

} // namespace

struct ReadablePage::Parse {
    Parse(std::int32_t charsPerLine, PageScope scope, TextForm form = TextForm::Plain) : reader(charsPerLine)
    {
        if (form == TextForm::Markdown)
            markdown = std::make_unique<markdown::Writer>(charsPerLine);
        if (scope == PageScope::Article)
            events = std::make_unique<readable::PageEvents>(Out(), kArticleFloor, markdown != nullptr);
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
        readable::CanPassOverRawText(lib);
        // Without user data the callbacks are given the parser itself.
        parser.reset(lib.htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8));
        if (parser) {
            parser->_private = sink;
            lib.htmlCtxtUseOptions(parser.get(),
                                   HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
        }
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

    // Gives the parser the next piece of the page's text (see
    // FeedWithoutEndTags), with room for its events.
    std::string_view Feed(std::string_view text, bool last)
    {
        if (events && allowed < kArticleMost) {
            const std::size_t more = std::min(text.size() * kArticlePerByte, kArticleMost - allowed);
            events->Allow(more);
            allowed += more;
        }
        return readable::FeedWithoutEndTags(lib, parser.get(), feeder, text, last);
    }

    // Where the page's events are laid out.
    readable::PageSink& Out() { return markdown ? static_cast<readable::PageSink&>(*markdown) : reader; }

    const readable::Libraries& lib = readable::ReadableLibraries(); // first: the members below use it
    PageReader reader;
    std::unique_ptr<markdown::Writer> markdown;      // TextForm::Markdown
    std::unique_ptr<readable::PageEvents> events;    // the article scope: the page is kept until its end
    std::unique_ptr<markdown::BaseWatch> baseWatch;  // Markdown of the article: the <base> of the head
    std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser{nullptr, lib.htmlFreeParserCtxt};
    readable::Feeder feeder;
    std::size_t allowed = kArticleFloor; // what the events may keep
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
    tagCarry_.assign(parse_->Feed(text, last));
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
    parse.Feed(text, true);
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
