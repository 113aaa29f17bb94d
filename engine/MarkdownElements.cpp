/*
 * Maps HTML element names and attributes to the facts the Markdown writer works from. KindOf finds
 * a name in a sorted constant table, and the kind it returns then steers the rest: NeedsAttrs says
 * whether the attributes matter, and AttrsOf picks the few that this kind uses out of the parser's
 * array. LanguageOf works later on the class text that AttrsOf stored for code. Nothing here keeps
 * state between calls.
 */
#include "engine/MarkdownElements.h"

#include "engine/MarkdownSyntax.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace engine::markdown {

namespace {

struct ElementKind {
    std::string_view name;
    Kind kind;
};

// Must stay sorted by name in byte order, since KindOf does a binary search: a misplaced entry may
// not be found and its element would turn into Kind::Inline. Digits sort before letters, so "h1"
// to "h6" come before "head".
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

// Text without a leading number gives 0 from strtol and so a span of 1, as do "0" and "-2"; "5000"
// gives 1000. The limits are applied to the long, so the cast to int cannot overflow.
int SpanOf(const char* value)
{
    const long n = std::strtol(value, nullptr, 10);
    return n < 1 ? 1 : n > 1000 ? 1000 : static_cast<int>(n);
}

} // namespace

Kind KindOf(std::string_view name)
{
    // lower_bound gives the first entry not less than the name, which may be a neighbour: "bold"
    // lands on "br". Hence the second comparison, after the check for the end.
    const auto* const it = std::lower_bound(std::begin(kKinds), std::end(kKinds), name,
                                            [](const ElementKind& k, std::string_view n) { return k.name < n; });
    return it != std::end(kKinds) && it->name == name ? it->kind : Kind::Inline;
}

Attrs AttrsOf(Kind kind, std::string_view name, readable::Attributes attributes)
{
    Attrs a;
    // Set before the early return, because an "ol" without attributes is still ordered. The name
    // is needed here: Kind::List also covers "ul", "menu" and "dir".
    a.ordered = name == "ol";
    if (!attributes)
        return a;
    // The array is flat, name then value, and ends at a null name; a null array was dealt with
    // above.
    for (readable::Attributes at = attributes; at[0]; at += 2) {
        const std::string_view n = reinterpret_cast<const char*>(at[0]);
        // An attribute may come without a value; the empty string keeps the assignments and strtol
        // below from getting a null pointer.
        const char* value = at[1] ? reinterpret_cast<const char*>(at[1]) : "";
        switch (kind) {
        case Kind::Link:
        case Kind::Image:
        case Kind::Base:
            if (n == (kind == Kind::Image ? "src" : "href")) {
                a.url = value;
                // Tells an empty href or src from one that is absent, which the empty url alone
                // could not.
                a.hasUrl = true;
            } else if (n == "alt" && kind == Kind::Image) {
                a.alt = value;
            } else if (n == "title" && kind != Kind::Base) {
                a.title = value;
                a.hasTitle = true;
            }
            break;
        case Kind::Pre:
        case Kind::Code:
            if (n == "class")
                a.cls = value;
            break;
        case Kind::List:
            // Without this attribute the list keeps the start of 1 from Attrs.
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

// Lists the same kinds that have a case in AttrsOf. A kind added to that switch has to be added
// here too, or callers that ask first will skip its attributes.
bool NeedsAttrs(Kind kind)
{
    return kind == Kind::Link || kind == Kind::Image || kind == Kind::Base || kind == Kind::Pre ||
           kind == Kind::Code || kind == Kind::List || kind == Kind::Cell;
}

// Goes through the blank-separated words and takes the first that has a prefix with something
// after it: "hljs language-c++ wide" gives "c++", while a bare "language-" is passed over.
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
                    // Backticks and tildes make code fences, so they must not get into the
                    // language written beside one. A word of nothing else after its prefix gives
                    // an empty language, and later words are not tried.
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

} // namespace engine::markdown
