// The article of a page: which elements are its main content.
//
// The method, in the order it runs, and why:
//
// 1. Counts. For every element: its visible characters (blanks not
//    counted; a CJK character counts as one), those inside links, its
//    commas (also the full-width ones), its paragraphs. Link density (the
//    share of an element's text that is link text) is the strongest single
//    sign of a menu, a list of related stories or a footer; commas and long
//    paragraphs are signs of running prose in every language we read.
//
// 2. Boilerplate by kind and name. An element that the page itself marks as
//    navigation or as the frame around its content is set aside with all it
//    holds: nav, aside, footer, figcaption (image credits; but a caption
//    written in paragraphs of prose is a gallery's text), the page header
//    outside an article, form controls, rt (the reading that ruby shows
//    above a word: inline it would repeat the word in the line), the roles
//    navigation, banner, contentinfo, complementary, search and menu, and
//    class, id and itemprop names of menus, sidebars, share and follow
//    bars, related lists, comments, authors' boxes, cookie and subscription
//    notices, advertisements, breadcrumbs, tag lists and pagers. Authors
//    choose such names in English whatever the page's language, so they
//    work across languages. An element whose names also say "article",
//    "content", "post" and the like is not set aside by its name, and no
//    element that holds more than half of the page's prose is set aside at
//    all: a wrapper named "with-sidebar" may hold the article too, and
//    broken markup may leave a header open around the whole page. The id of
//    a document's section, table or figure is not read: documentation tools
//    make it of the heading ("replication-subscription-slot"). A short line
//    of credit goes too: a picture's or a source's ("Photo:", "(Credit:",
//    "Quelle:", "Crédits photos :" and the like in the languages we read,
//    or a line with a ©), which pages write in the text.
//
// 2a. Documentation. A page whose <meta name="generator"> names a
//    documentation tool (Docutils for Sphinx, DocBook, Doxygen, MkDocs and
//    the like) is all content and the steps below do not run: a manual
//    keeps its text, the sidebar with its own table of contents and its
//    footer; only its navigation bars go (short blocks marked as
//    navigation, or set aside as above and mostly links).
//
// 3. The container. Every paragraph-like element outside the boilerplate
//    (p, pre, td, blockquote, and a div or section with text of its own)
//    of at least 25 characters gives its ancestors points: one, plus one a
//    comma, plus one a hundred characters up to three; the parent takes them
//    whole, the grandparent half, the ones above less. An element's points
//    are lowered by its link density and raised or lowered by its names
//    (article body, main content, entry, post; comment, sidebar, footer).
//    The element with the most points holds the article: the published
//    method of readability-style extractors. Since that favours one block
//    of a body cut into many, the container then moves up to an element
//    around it while that holds clearly more prose (paragraph text with few
//    links, outside the boilerplate).
//
// 4. Siblings. The container's siblings with a fifth of its points, or
//    paragraphs of prose with few links, join it; so does any paragraph of
//    prose without links outside the boilerplate, wherever it stands: pages
//    cut into boxes (an event, a product, a holiday flat) keep their text
//    in blocks that share no container.
//
// 5. Clean-up inside. Within the chosen content, boilerplate (step 2),
//    blocks that are mostly links (menus, tag lists, "read more" lists) and
//    paragraphs that are one link are left out, but a block that holds a
//    paragraph of prose is looked at part by part; so is what follows the
//    last paragraph of prose or block of text (a table, a list, code) with
//    few links (share bars, tags, "related" headings, credits), but for
//    plain paragraphs, which are the author's closing lines. A heading left
//    with nothing under it headed what was left out.
//
// 6. Confidence. When no element stands out (no container, one with less
//    than a few lines of text, or content that is less than a third of the
//    page's text outside the boilerplate, as on a table of contents or an
//    index), the page is not an article: all of it is kept but for its
//    boilerplate, so a documentation page, a book page or a plain document
//    keeps its text.
//
// 7. Words (ArticleWords). Lists of other stories and notices that the
//    page writes inside the article, with its markup, are told by a few
//    set phrases in every language: a heading of related stories ("Related
//    stories", "Mehr zum Thema", "Czytaj też") goes with the blocks of links
//    after it, and so do a "Read also: ..." line and a short notice that
//    asks the reader to subscribe, sign up or follow; on a page with no
//    article too (step 6).
#include "engine/Article.h"
#include "engine/ArticleCounts.h"
#include "engine/ArticleWholePage.h"
#include "engine/ArticleWords.h"
#include "engine/ArticleSigns.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::readable {

namespace {

using Shown = PageEvents::Shown;

using article::ArticleBodyNamed;
using article::BoilerplateKind;
using article::CountElements;
using article::DropByWords;
using article::Counts;
using article::Kind;
using article::LinkDensity;
using article::MadeByDocumentationTool;
using article::NameSigns;
using article::NameWeight;
using article::ParagraphLike;
using article::ShowAllButBars;
using article::ShowAllButNavigation;
using article::SignsOf;
using article::TooLittle;

class Extraction {
public:
    explicit Extraction(const PageEvents& page)
        : page_(page), elements_(page.Elements())
    {
    }

    std::vector<Shown> Run()
    {
        CountElements(page_, counts_, kinds_);
        Classify();
        std::vector<Shown> shown(elements_.size(), Shown::No);
        if (MadeByDocumentationTool(page_.Generator())) {
            ShowAllButBars(page_, counts_, kinds_, shown);
            return shown;
        }
        for (std::uint32_t e = 0; e < elements_.size(); ++e)
            Score(e);
        std::uint32_t top = TopCandidate();
        if (top != kNoElement)
            top = Climbed(top);
        if (top == kNoElement || counts_[top].chars < kLeastArticle) {
            ShowAllButNavigation(counts_, shown);
            DropByWords(page_, counts_, kinds_, shown);
            return shown;
        }
        ShowHead(shown);
        const std::vector<std::uint32_t> content = WithSiblings(top);
        for (const std::uint32_t e : content)
            ShowContent(e, shown);
        CutTail(content, shown);
        ShowStrayProse(shown);
        DropEmptySections(shown);
        if (TooLittle(counts_, shown)) {
            std::fill(shown.begin(), shown.end(), Shown::No);
            ShowAllButNavigation(counts_, shown);
        }
        DropByWords(page_, counts_, kinds_, shown);
        return shown;
    }

private:
    // The figures below were set on a development set of news, blog, shop
    // and institution pages in many languages; each is the middle of a
    // range that scores about the same.
    static constexpr std::uint32_t kLeastArticle = 250; // characters of a container to be an article
    static constexpr std::uint64_t kCaptionProse = 150; // characters of prose in paragraphs that make a caption text
    static constexpr std::uint32_t kCreditChars = 200;  // of a line of credit ("Photo: ...", "... © dpa")
    static constexpr double kLinkParagraph = 0.8;       // link density of a paragraph that is a link
    static constexpr std::uint32_t kTailProse = 80;     // characters of a paragraph of prose
    static constexpr std::uint32_t kStrayProse = 100;   // of a paragraph of prose outside the content
    static constexpr double kTailLinks = 0.3;           // link density of a block of text that ends the content
    static constexpr double kCleanDensity = 0.5;        // link density of a block of links
    static constexpr double kHoldsArticle = 0.5;        // share of the page's prose no boilerplate holds
    static constexpr double kClimb = 1.3;               // more prose around the container that moves it up

    // Sets boilerplate apart (step 2), the elements around before those inside.
    void Classify()
    {
        for (std::uint32_t e = static_cast<std::uint32_t>(elements_.size()); e-- > 0;) {
            Counts& c = counts_[e];
            if (c.ownProse >= 25 && c.ownProseLinks * 3 < c.ownProse)
                c.allProse += c.ownProse;
            if (elements_[e].parent != kNoElement)
                counts_[elements_[e].parent].allProse += c.allProse;
        }
        std::uint64_t bodyProse = 0;
        for (std::uint32_t e = 0; e < elements_.size(); ++e) {
            bodyProse = std::max(bodyProse, kinds_[e] == Kind::Body ? std::uint64_t{counts_[e].allProse} : 0);
        }
        std::vector<bool> inArticle(elements_.size());
        // Pages repeat a few names over thousands of elements: each name is
        // read once. No name part spans two names, so reading them one by one
        // (each between blanks) finds what reading them together finds.
        std::unordered_map<std::string_view, NameSigns> signsOfName;
        const auto boilerplateNamed = [&](std::string_view marks) {
            NameSigns signs;
            for (std::size_t at = 1; at < marks.size();) {
                const std::size_t end = marks.find(' ', at);
                const std::string_view name = marks.substr(at - 1, end - at + 2); // with its blanks
                const auto [known, added] = signsOfName.try_emplace(name);
                if (added)
                    known->second = SignsOf(name);
                signs |= known->second;
                at = end + 1;
            }
            return signs.role || ((signs.boilerplate) && !signs.content);
        };
        for (std::uint32_t e = 0; e < elements_.size(); ++e) {
            const std::uint32_t parent = elements_[e].parent;
            const bool parentIn = parent != kNoElement && counts_[parent].inBoilerplate;
            inArticle[e] = parent != kNoElement && (inArticle[parent] || kinds_[parent] == Kind::Article ||
                                                    kinds_[parent] == Kind::Main);
            Counts& c = counts_[e];
            // A name is not enough to set aside what holds much of the page:
            // a wrapper named "with-sidebar" may hold the article too.
            c.boilerplate = BoilerplateKind(kinds_[e]) || (kinds_[e] == Kind::Header && !inArticle[e]) ||
                            boilerplateNamed(page_.Marks(elements_[e])) || (c.creditMarked && c.chars <= kCreditChars);
            // Neither a name nor a kind is enough to set aside what holds most
            // of the page's prose: a wrapper named "with-sidebar" may hold the
            // article too, and a page whose markup leaves a header or a menu
            // open has its article inside it.
            if (c.boilerplate && c.allProse > bodyProse * kHoldsArticle)
                c.boilerplate = false;
            // A caption written in paragraphs of prose is the text of a
            // gallery or a slide show, not a credit.
            if (kinds_[e] == Kind::Caption && c.ownProse == 0 && c.allProse >= kCaptionProse)
                c.boilerplate = false;
            c.inBoilerplate = c.boilerplate || parentIn;
        }
        // Prose, summed from the inside out.
        for (std::uint32_t e = static_cast<std::uint32_t>(elements_.size()); e-- > 0;) {
            Counts& c = counts_[e];
            if (!c.inBoilerplate && c.ownProse >= 25 && c.ownProseLinks * 3 < c.ownProse)
                c.prose += c.ownProse;
            if (elements_[e].parent != kNoElement)
                counts_[elements_[e].parent].prose += c.prose;
        }
    }

    // Up from the container while the element around it holds much more prose.
    std::uint32_t Climbed(std::uint32_t top) const
    {
        for (std::uint32_t up = elements_[top].parent; up != kNoElement; up = elements_[up].parent) {
            if (kinds_[up] == Kind::Body || counts_[up].inBoilerplate)
                break;
            if (counts_[up].prose > counts_[top].prose * kClimb)
                top = up;
        }
        return top;
    }

    // A paragraph-like element gives its points to the elements around it (step 3).
    void Score(std::uint32_t e)
    {
        const Counts& c = counts_[e];
        if (c.inBoilerplate)
            return;
        const Kind kind = kinds_[e];
        std::uint32_t chars = c.chars;
        if (kind == Kind::Division)
            chars = c.ownChars;
        else if (kind != Kind::Paragraph && kind != Kind::Pre && kind != Kind::Cell && kind != Kind::Quote)
            return;
        if (chars < 25)
            return;
        const double points = 1.0 + c.commas + std::min(chars / 100.0, 3.0);
        std::uint32_t up = elements_[e].parent;
        for (int level = 0; up != kNoElement && level < 5; ++level, up = elements_[up].parent) {
            if (counts_[up].inBoilerplate)
                break;
            Counts& a = counts_[up];
            if (!a.candidate) {
                a.candidate = true;
                a.points += BasePoints(up);
            }
            a.points += points / (level == 0 ? 1.0 : level == 1 ? 2.0 : level * 3.0);
        }
    }

    double BasePoints(std::uint32_t e) const
    {
        double base = 0;
        switch (kinds_[e]) {
        case Kind::Division:
        case Kind::Article:
        case Kind::Main:
            base = 5;
            break;
        case Kind::Pre:
        case Kind::Cell:
        case Kind::Quote:
            base = 3;
            break;
        case Kind::List:
        case Kind::Item:
        case Kind::Form:
            base = -3;
            break;
        case Kind::Heading:
            base = -5;
            break;
        default:
            break;
        }
        const std::string_view marks = page_.Marks(elements_[e]);
        if (ArticleBodyNamed(marks))
            base += 25;
        return base + NameWeight(marks);
    }

    double Final(std::uint32_t e) const { return counts_[e].points * (1.0 - LinkDensity(counts_[e])); }

    std::uint32_t TopCandidate() const
    {
        std::uint32_t top = kNoElement;
        for (std::uint32_t e = 0; e < elements_.size(); ++e) {
            if (counts_[e].candidate && (top == kNoElement || Final(e) > Final(top)))
                top = e;
        }
        return top;
    }

    // The container and the siblings that belong with it, in page order.
    std::vector<std::uint32_t> WithSiblings(std::uint32_t top) const
    {
        const std::uint32_t parent = elements_[top].parent;
        if (parent == kNoElement)
            return {top};
        const double threshold = std::max(10.0, Final(top) * 0.2);
        std::vector<std::uint32_t> kept;
        for (std::uint32_t e = parent + 1; e <= counts_[parent].lastInside; e = counts_[e].lastInside + 1) {
            const Counts& c = counts_[e];
            if (e == top) {
                kept.push_back(e);
                continue;
            }
            if (c.inBoilerplate)
                continue;
            double bonus = 0;
            if (!page_.Marks(elements_[top]).empty() && page_.Marks(elements_[e]) == page_.Marks(elements_[top]))
                bonus = Final(top) * 0.2;
            if (c.candidate && Final(e) + bonus >= threshold) {
                kept.push_back(e);
            } else if (kinds_[e] == Kind::Paragraph || kinds_[e] == Kind::Heading) {
                const double density = LinkDensity(c);
                if ((c.chars > 80 && density < 0.25) || (c.chars > 0 && density == 0 && kinds_[e] == Kind::Heading))
                    kept.push_back(e);
            }
        }
        return kept;
    }

    void ShowHead(std::vector<Shown>& shown) const
    {
        for (std::uint32_t e = 0; e < elements_.size(); ++e) {
            if (kinds_[e] != Kind::Head)
                continue;
            // What has no place in the head began the body (the parser
            // left it inside): it is weighed as the body is.
            shown[e] = Shown::Frame;
            FrameAround(e, shown);
            for (std::uint32_t f = e + 1; f <= counts_[e].lastInside; f = counts_[f].lastInside + 1) {
                if (BelongsInHead(page_.Name(elements_[f].name)))
                    std::fill(shown.begin() + f, shown.begin() + counts_[f].lastInside + 1, Shown::Yes);
            }
        }
    }

    void FrameAround(std::uint32_t e, std::vector<Shown>& shown) const
    {
        for (std::uint32_t up = elements_[e].parent; up != kNoElement && shown[up] == Shown::No;
             up = elements_[up].parent)
            shown[up] = Shown::Frame;
    }

    // Shows `root` and what it holds, but for boilerplate and blocks of links.
    void ShowContent(std::uint32_t root, std::vector<Shown>& shown) const
    {
        shown[root] = Shown::Yes;
        FrameAround(root, shown);
        for (std::uint32_t e = root + 1; e <= counts_[root].lastInside;) {
            if (LeftOutOfContent(e)) {
                e = counts_[e].lastInside + 1;
                continue;
            }
            shown[e] = Shown::Yes;
            ++e;
        }
    }

    static bool ProseParagraph(const Counts& c) { return c.ownProse >= kTailProse && c.ownProseLinks * 3 < c.ownProse; }

    // A table, list, quotation or preformatted block of text more than links:
    // the body of a manual page ends in them as often as in prose.
    bool ContentBlock(std::uint32_t e) const
    {
        const Kind kind = kinds_[e];
        const Counts& c = counts_[e];
        return (kind == Kind::Pre || kind == Kind::Table || kind == Kind::List || kind == Kind::Quote) &&
               c.chars - c.linkChars >= kTailProse && LinkDensity(c) < kTailLinks;
    }

    // What follows the last paragraph of prose or block of text in the
    // content is left out: the short lines after an article are its share
    // bars, tags, "related" headings, dates and credits.
    void CutTail(const std::vector<std::uint32_t>& content, std::vector<Shown>& shown) const
    {
        std::uint32_t lastProse = kNoElement;
        for (const std::uint32_t root : content) {
            for (std::uint32_t e = root; e <= counts_[root].lastInside; ++e) {
                const Counts& c = counts_[e];
                // The block that ends last: a table's, not its longest cell's.
                if (shown[e] == Shown::Yes && (ProseParagraph(c) || ContentBlock(e)) &&
                    (lastProse == kNoElement || elements_[e].end > elements_[lastProse].end))
                    lastProse = e;
            }
        }
        if (lastProse == kNoElement)
            return;
        const std::uint32_t end = elements_[lastProse].end;
        for (std::uint32_t e = lastProse + 1; e < elements_.size(); ++e) {
            if (elements_[e].begin <= end || kinds_[e] == Kind::Head)
                continue;
            // A closing line of the author's own (a plain paragraph) stays.
            if (kinds_[e] == Kind::Paragraph && counts_[e].linkChars == 0 && page_.Marks(elements_[e]).empty()) {
                e = counts_[e].lastInside;
                continue;
            }
            shown[e] = Shown::No;
        }
    }

    // Paragraphs of prose outside the content and the boilerplate join it:
    // pages cut into boxes (an event, a holiday flat, a product) keep their
    // text in blocks that share no container with the one chosen.
    void ShowStrayProse(std::vector<Shown>& shown) const
    {
        for (std::uint32_t e = 0; e < elements_.size(); ++e) {
            const Counts& c = counts_[e];
            if (shown[e] == Shown::No && !c.inBoilerplate && ParagraphLike(kinds_[e]) &&
                c.ownProse >= kStrayProse && c.ownProseLinks == 0) {
                std::fill(shown.begin() + e, shown.begin() + c.lastInside + 1, Shown::Yes);
                FrameAround(e, shown);
            }
        }
    }

    // A heading headed what was left out ("Related", "Read more", the heading
    // of a list of links) when the first text after it is a block of links
    // left out (a headline, h1, keeps its place before a share bar), or when
    // nothing is shown under it before the next heading of its rank or
    // above. Boilerplate under it is passed over: it says nothing of what
    // the heading heads.
    void DropEmptySections(std::vector<Shown>& shown) const
    {
        std::uint32_t open = kNoElement; // the last heading, while nothing is shown under it
        for (std::uint32_t e = 0; e < elements_.size();) {
            if (shown[e] == Shown::No) {
                if (open != kNoElement && counts_[e].chars > 0 && !counts_[e].inBoilerplate) {
                    if (LinkDensity(counts_[e]) > kCleanDensity && Rank(open) > 1)
                        shown[open] = Shown::No;
                    open = kNoElement;
                }
                e = counts_[e].lastInside + 1;
                continue;
            }
            if (kinds_[e] == Kind::Heading && shown[e] == Shown::Yes) {
                if (open != kNoElement && Rank(e) <= Rank(open))
                    shown[open] = Shown::No;
                open = e;
                e = counts_[e].lastInside + 1;
                continue;
            }
            if (shown[e] == Shown::Yes && counts_[e].ownChars > 0)
                open = kNoElement;
            ++e;
        }
        if (open != kNoElement)
            shown[open] = Shown::No;
    }

    // 1 for h1, 2 for h2 and so on.
    int Rank(std::uint32_t heading) const { return page_.Name(elements_[heading].name)[1] - '0'; }

    bool LeftOutOfContent(std::uint32_t e) const
    {
        const Counts& c = counts_[e];
        if (c.boilerplate)
            return true;
        if (ParagraphLike(kinds_[e]) && c.chars > 0 && LinkDensity(c) > kLinkParagraph)
            return true;
        switch (kinds_[e]) {
        case Kind::Division:
        case Kind::List:
        case Kind::Table:
        case Kind::Form:
        case Kind::Header:
            // A block that holds a paragraph of prose is no block of links,
            // whatever its related links and menus weigh: its parts are
            // looked at one by one.
            return c.chars > 0 && LinkDensity(c) > kCleanDensity && c.prose < kTailProse;
        default:
            return false;
        }
    }

    using Event = readable::Event;

    const PageEvents& page_;
    const std::vector<Element>& elements_;
    std::vector<Counts> counts_;
    std::vector<Kind> kinds_;
};

} // namespace

std::vector<PageEvents::Shown> ArticleShown(const PageEvents& page)
{
    return Extraction(page).Run();
}

} // namespace engine::readable
