/*
 * Reads signs out of element names: a table turns a tag name into its Kind, and lists of name
 * parts are looked for in an element's marks. The lists are sorted once into NameParts objects,
 * which the functions for signs, weight and article body then search without changing them. Bytes
 * are compared as they stand and the lists are lower case, so a name in capitals matches nothing.
 */
#include "engine/ArticleSigns.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace engine::readable::article {

namespace {

struct NamedKind {
    std::string_view name;
    Kind kind;
};

constexpr NamedKind kKinds[] = {
    {"a", Kind::Link},         {"article", Kind::Article},   {"aside", Kind::Aside},
    {"blockquote", Kind::Quote}, {"body", Kind::Body},       {"button", Kind::Control},
    {"div", Kind::Division},   {"dl", Kind::List},           {"figcaption", Kind::Caption},
    {"footer", Kind::Footer},  {"form", Kind::Form},         {"h1", Kind::Heading},        {"h2", Kind::Heading},
    {"h3", Kind::Heading},     {"h4", Kind::Heading},        {"h5", Kind::Heading},
    {"h6", Kind::Heading},     {"head", Kind::Head},         {"header", Kind::Header},
    {"input", Kind::Control},  {"label", Kind::Control},     {"li", Kind::Item},
    {"main", Kind::Main},      {"nav", Kind::Nav},           {"ol", Kind::List},
    {"p", Kind::Paragraph},    {"pre", Kind::Pre},           {"rt", Kind::Annotation},
    {"section", Kind::Division},
    {"select", Kind::Control}, {"table", Kind::Table},       {"td", Kind::Cell},
    {"textarea", Kind::Control}, {"ul", Kind::List},
};

// Parts of class and id names of what is not the article.
constexpr std::string_view kBoilerplateNames[] = {
    "comment",  "share",     "sharing", "social",   "related",  "sidebar",  "side-bar", "breadcrumb",
    "cookie",   "consent",   "gdpr",    "newsletter", "subscri", "advert",  "sponsor",  "promo",
    "popup",    "modal",     "widget",  "author",   "byline",   "caption",  "credit",   "copyright",  "footer",   "masthead", "menu",     "navigation", "navbar",
    "pagination", "tagcloud", "tag-list", "taglist", "disqus",  "follow",   "banner",
    "skip-link", "skiplink", "toolbar",   "recommend", "most-read", "mostread",
};

// Whole words of names (between blanks, '-' or '_') of what is not the article.
constexpr std::string_view kBoilerplateWords[] = {
    "nav", "ad", "ads", "tags", "tag", "meta", "header", "reply", "replies", "rss", "login", "search",
    "dateline", "pager",
};

// Parts of names of the article's own blocks.
constexpr std::string_view kContentNames[] = {
    "article", "content", "entry", "post", "story", "text", "body", "blog", "main",
};

// Names that mark the body of an article outright.
constexpr std::string_view kArticleBodyNames[] = {
    " articlebody ", "article-body", "article__body", "articlebody", "post-content", "entry-content",
    "story-body",    "article-content", "post-body", "postbody", "entry-body", "article-text",
    "article__content", "story-content", "post-entry", "single-content",
};

// The blanks belong to the match: they make a plain search find whole names only, so " search " is
// not found in " search-results ". The marks therefore need a blank at both ends.
constexpr std::string_view kBoilerplateRoles[] = {
    " navigation ", " banner ", " contentinfo ", " complementary ", " search ", " menu ", " menubar ",
};

// A list of name parts, looked for in one pass over a name: at each byte,
// only the parts that begin with it are compared.
class NameParts {
public:
    template <std::size_t N>
    explicit NameParts(const std::string_view (&parts)[N])
    {
        // No part may be empty, as its first byte picks the bucket. Only views are kept, so the
        // characters of the list must outlive this object.
        for (const std::string_view part : parts)
            byFirst_[static_cast<unsigned char>(part.front())].push_back(part);
    }

    // Whether one of the parts stands anywhere in `marks`.
    bool In(std::string_view marks) const { return Find(marks, false); }
    // Whether one of them stands as a word: between blanks, '-' or '_'.
    bool WordIn(std::string_view marks) const { return Find(marks, true); }

private:
    static bool Bound(char c) { return c == ' ' || c == '-' || c == '_'; }

    bool Find(std::string_view marks, bool word) const
    {
        for (std::size_t at = 0; at < marks.size(); ++at) {
            for (const std::string_view part : byFirst_[static_cast<unsigned char>(marks[at])]) {
                if (marks.compare(at, part.size(), part) != 0)
                    continue;
                // A word needs a bounding character on both sides within marks, so "ad" is found
                // in " ad " but not in " head ", nor in a bare "ad". After a failed test the
                // search goes on, as a later occurrence may still be a word.
                if (!word || (at > 0 && at + part.size() < marks.size() && Bound(marks[at - 1]) &&
                              Bound(marks[at + part.size()])))
                    return true;
            }
        }
        return false;
    }

    // Indexed by the first byte of a part, taken as unsigned so that bytes from 0x80 up do not
    // become negative indexes.
    std::array<std::vector<std::string_view>, 256> byFirst_;
};

// Built during static initialisation, so the static initialisers of other source files cannot
// count on them being ready.
const NameParts kBoilerplateNameParts(kBoilerplateNames);
const NameParts kBoilerplateWordParts(kBoilerplateWords);
const NameParts kContentNameParts(kContentNames);
const NameParts kArticleBodyNameParts(kArticleBodyNames);
const NameParts kBoilerplateRoleParts(kBoilerplateRoles);

bool ContentNamed(std::string_view marks) { return kContentNameParts.In(marks); }

} // namespace

// The whole name must match; one that is not in the table, such as span, is Other.
Kind KindOf(std::string_view name)
{
    for (const NamedKind& k : kKinds) {
        if (k.name == name)
            return k.kind;
    }
    return Kind::Other;
}

NameSigns SignsOf(std::string_view marks)
{
    // The three signs are independent: " post-footer " sets both boilerplate ("footer") and
    // content ("post").
    return {kBoilerplateRoleParts.In(marks), kBoilerplateNameParts.In(marks) || kBoilerplateWordParts.WordIn(marks),
            ContentNamed(marks)};
}

// Header and Form are not among these, so an element of either kind is not set aside for its kind
// alone.
bool BoilerplateKind(Kind kind)
{
    return kind == Kind::Nav || kind == Kind::Aside || kind == Kind::Footer || kind == Kind::Control ||
           kind == Kind::Caption || kind == Kind::Annotation;
}

int NameWeight(std::string_view marks)
{
    if (marks.empty())
        return 0;
    int weight = 0;
    // Each side counts once however many parts match, so the weight is -25, 0 or 25: " sidebar "
    // gives -25, " entry " gives 25, and " sidebar-content " gives 0 as the two cancel out.
    if (kBoilerplateNameParts.In(marks) || kBoilerplateWordParts.WordIn(marks))
        weight -= 25;
    if (ContentNamed(marks))
        weight += 25;
    return weight;
}

// Generators of documentation, as their <meta name="generator"> names them.
constexpr std::string_view kDocumentationTools[] = {
    "docutils", "sphinx", "docbook", "doxygen", "mkdocs", "rustdoc", "javadoc", "makeinfo", "texi2any",
    "texi2html", "asciidoctor", "docusaurus", "vuepress", "gitbook", "antora",
};

bool MadeByDocumentationTool(std::string_view generator)
{
    // The tool's name may stand anywhere in the text, so a version or other words around it do no
    // harm.
    return std::any_of(std::begin(kDocumentationTools), std::end(kDocumentationTools),
                       [&](std::string_view tool) { return generator.find(tool) != std::string_view::npos; });
}

bool NavigationNamed(std::string_view marks)
{
    // Only the character before "nav" is tested, so "navheader" passes and "subnav" does not.
    // Every occurrence is tried: in " subnav nav " the second one decides. Unlike WordIn, the very
    // start of marks counts as a boundary.
    for (std::size_t at = marks.find("nav"); at != std::string_view::npos; at = marks.find("nav", at + 1)) {
        const char before = at > 0 ? marks[at - 1] : ' ';
        if (before == ' ' || before == '-' || before == '_')
            return true;
    }
    return false;
}

// Parts match inside longer names too, so "post-content-wrapper" counts as an article body.
bool ArticleBodyNamed(std::string_view marks) { return kArticleBodyNameParts.In(marks); }

} // namespace engine::readable::article
