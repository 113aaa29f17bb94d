#pragma once
// What an element's kind and names say of it to the article's choice
// (Article.cpp): a menu, a sidebar, a footer, a notice, or the article's own
// blocks. Names are read as the page gives them in class, id, role and
// itemprop (Element::marks).
#include <cstdint>
#include <string_view>

namespace engine::readable::article {

enum class Kind : std::uint8_t {
    Other,
    Paragraph, // p
    Pre,
    Cell,      // td
    Quote,     // blockquote
    Division,  // div, section
    Article,
    Main,
    Body,
    Head,
    Link,      // a
    Nav,
    Aside,
    Footer,
    Header,
    Control,   // button, select, textarea, input, label
    Form,
    List,      // ul, ol, dl
    Item,      // li
    Heading,   // h1 ... h6
    Table,
    Caption,   // figcaption: image captions and credits
    Annotation, // rt: the reading of the ruby text before it, which the
                // page shows above its text, not in the line
};

Kind KindOf(std::string_view name);

// Kinds set aside with all they hold: nav, aside, footer, form controls,
// image captions, ruby readings.
bool BoilerplateKind(Kind kind);

// What the names of an element say of it.
struct NameSigns {
    bool role = false;        // a role of what is not the article
    bool boilerplate = false; // a name of what is not the article
    bool content = false;     // a name of the article's own blocks
    NameSigns& operator|=(const NameSigns& o)
    {
        role |= o.role;
        boilerplate |= o.boilerplate;
        content |= o.content;
        return *this;
    }
};

// What `marks` (one name or several, each between blanks) say.
NameSigns SignsOf(std::string_view marks);

// The points an element's names give it: less for a name of what is not
// the article, more for one of the article's own blocks.
int NameWeight(std::string_view marks);

// Whether a name marks the body of an article outright ("article-body").
bool ArticleBodyNamed(std::string_view marks);

// Whether one of the names begins with "nav" or has it as a word:
// "navheader", "mobile-nav", "nav_links".
bool NavigationNamed(std::string_view marks);

// Whether a page's <meta name="generator"> names a documentation tool.
bool MadeByDocumentationTool(std::string_view generator);

} // namespace engine::readable::article
