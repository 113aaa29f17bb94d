#pragma once
// The elements of a page as its Markdown (Markdown.h) sees them: what each
// element is for, and the attributes its Markdown needs.
#include "engine/PageEvents.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::markdown {

enum class Kind : std::uint8_t {
    Inline, Block, Heading, Quote, List, Item, Pre, Code, Em, Strong, Strike,
    Link, Image, Br, Hr, Table, TablePart, Row, Cell, Caption, Head, Title, Base,
};

// The attributes the Markdown of an element needs.
struct Attrs {
    std::string url; // a link's or a base's href, an image's src
    std::string alt, title, cls;
    bool hasUrl = false, hasTitle = false, ordered = false;
    long start = 1;
    int colspan = 1, rowspan = 1;
};

// The kind of the element `name` (lower case); Kind::Inline for one that
// is not known.
Kind KindOf(std::string_view name);
// True when the Markdown of an element of `kind` needs its attributes.
bool NeedsAttrs(Kind kind);
// The attributes of the element `name` of `kind` that its Markdown needs.
Attrs AttrsOf(Kind kind, std::string_view name, readable::Attributes attributes);
// The language of a code block from a class "language-x" or "lang-x";
// empty when it names none.
std::string LanguageOf(std::string_view cls);

} // namespace engine::markdown
