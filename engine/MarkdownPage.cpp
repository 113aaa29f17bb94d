/*
 * Turns Markdown into HTML through cmark-gfm and fits it into the page that TextToHtmlPage lays
 * out. Parse builds a tree; FirstHeading reads the title from it and Render makes the body from
 * it, so MarkdownPage parses a note only once. All work on the Markdown is done in UTF-8:
 * MarkdownPage converts the input first and brings the title and the body lines to the active code
 * page at the end.
 */
#include "engine/MarkdownPage.h"

#include "engine/PageCharset.h"
#include "engine/Transforms.h"
#include "platform/CodePage.h"
#include "platform/Encoding.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// The names under which cmark-gfm registers its extensions. Parse skips a name it cannot find, so
// a misspelt one gives no error, only Markdown rendered without that feature.
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink", "tasklist"};

struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using Node = std::unique_ptr<cmark_node, NodeFree>;

// The document of `utf8` and the parser that holds its extensions.
struct Document {
    // Kept beside the tree because Render takes the list of extensions from it. Members are
    // destroyed in reverse order, so the tree is freed before the parser.
    std::unique_ptr<cmark_parser, ParserFree> parser;
    Node root;
};

Document Parse(std::string_view utf8, int options)
{
    static std::once_flag registered;
    // The registry is shared by the whole process. call_once makes other threads wait until it is
    // filled, so the lookups below find the extensions.
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    Document doc;
    doc.parser.reset(cmark_parser_new(options));
    for (const char* name : kExtensions) {
        // Extensions are attached before any text is fed, as they take part in the parsing itself:
        // a table is recognised while its lines are read.
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(doc.parser.get(), extension);
    }
    cmark_parser_feed(doc.parser.get(), utf8.data(), utf8.size());
    // The finished tree passes to the caller, so it needs its own owner besides the parser's.
    doc.root.reset(cmark_parser_finish(doc.parser.get()));
    return doc;
}

int OptionsOf(bool unsafe) { return CMARK_OPT_DEFAULT | (unsafe ? CMARK_OPT_UNSAFE : 0); }

// Gathers the literals of text and code nodes below the heading, which leaves the markup out: "# A
// *b* `c`" gives "A b c".
std::string HeadingText(cmark_node* heading)
{
    std::string text;
    cmark_iter* iter = cmark_iter_new(heading);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (ev != CMARK_EVENT_ENTER)
            continue;
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) {
            if (const char* literal = cmark_node_get_literal(node))
                text += literal;
        } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            // An underlined heading can span several lines; the space keeps the last word of one
            // from joining the first of the next.
            text += ' ';
        }
    }
    cmark_iter_free(iter);
    // Blanks at the start are dropped and runs become one space, so at most one is left at the end
    // to remove.
    std::string collapsed;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank)
            collapsed.push_back(c);
        else if (!collapsed.empty() && collapsed.back() != ' ')
            collapsed.push_back(' ');
    }
    if (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    return collapsed;
}

// Looks only at the direct children of the document: a heading inside a quote or a list item does
// not count.
std::string FirstHeading(cmark_node* root)
{
    for (cmark_node* node = cmark_node_first_child(root); node; node = cmark_node_next(node)) {
        if (cmark_node_get_type(node) == CMARK_NODE_HEADING)
            return HeadingText(node);
    }
    return {};
}

std::string Render(const Document& doc, int options)
{
    char* html = cmark_render_html(doc.root.get(), options, cmark_parser_get_syntax_extensions(doc.parser.get()));
    std::string out = html ? html : "";
    // cmark allocates the string with malloc by default, so it is released with free, after the
    // copy.
    std::free(html);
    return out;
}

// `text` for an element's content or an attribute value in double quotes.
std::string HtmlEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace

std::string MarkdownToHtml(std::string_view utf8, bool unsafe)
{
    const int options = OptionsOf(unsafe);
    return Render(Parse(utf8, options), options);
}

// The temporary Document lives until the whole expression ends, so the tree is still there while
// its heading is copied out.
std::string FirstHeadingOf(std::string_view utf8) { return FirstHeading(Parse(utf8, CMARK_OPT_DEFAULT).root.get()); }

platform::StringList MarkdownPage(std::string_view bytes, std::string_view baseName, std::string_view caption,
                                  bool unsafe)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::string utf8 = IsUtf8(bytes) ? std::string(bytes) : platform::ToUtf8(bytes);
    const int options = OptionsOf(unsafe);
    const Document doc = Parse(utf8, options);
    const std::string heading = FirstHeading(doc.root.get());
    const bool utf8Page = platform::ActiveCodePage() == platform::CodePage::Utf8;
    auto local = [&](std::string_view text) { return utf8Page ? std::string(text) : platform::FromUtf8(text); };

    // cmark has already resolved entities in the heading ("A &amp; B" is held as "A & B"), so the
    // text must be escaped again for HTML.
    const std::string title = heading.empty() ? std::string(baseName) : local(HtmlEscaped(heading));
    platform::StringList page = TextToHtmlPage({}, title, caption);
    // The page ends with its heading, an empty line, an empty line, the end
    // of the body and of the page: the note goes in after the heading.
    platform::StringList tail(page.end() - 3, page.end());
    // The tail is copied first, then cut. With a heading in the note, five lines go, the page's
    // own heading among them; otherwise three go and that heading stays. A page of 12 lines keeps
    // 7 or 9. These counts depend on how TextToHtmlPage ends its page.
    page.erase(page.end() - (heading.empty() ? 3 : 5), page.end());
    const std::string html = Render(doc, options);
    // Empty lines inside the HTML are kept, but a final newline adds none: for "<p>a</p>\n" the
    // newline is at 8, and the next start, 9, is the size.
    std::size_t at = 0;
    while (at < html.size()) {
        std::size_t end = html.find('\n', at);
        if (end == std::string::npos)
            end = html.size();
        page.push_back(local(std::string_view(html).substr(at, end - at)));
        at = end + 1;
    }
    for (auto& line : tail)
        page.push_back(std::move(line));
    return page;
}

} // namespace engine
