/*
 * Fills the per-element totals in one walk over the page's events. Text is charged to the
 * innermost open element, and when an element ends its totals are added to its parent, so
 * characters, link characters and commas become sums over everything inside. A second stack, of
 * paragraph-like elements, takes the same text as prose of the nearest paragraph. Kinds are set as
 * elements start, since both the link depth and that stack depend on them.
 */
#include "engine/ArticleCounts.h"
#include "engine/ArticleWords.h"

#include <string_view>

namespace engine::readable::article {

namespace {

bool Blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Visible characters and commas of a text.
void CountText(std::string_view text, std::uint32_t& chars, std::uint32_t& commas)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A character is counted at its first UTF-8 byte; the bytes after it (10xxxxxx) are passed
        // over, so "é", C3 A9, adds one.
        if (Blank(c) || (c & 0xC0) == 0x80)
            continue;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0)
            continue; // no-break space
        ++chars;
        if (c == ',')
            ++commas;
        else if (c == 0xEF && text.substr(i, 3) == "\xEF\xBC\x8C") // full-width comma
            ++commas;
        else if (c == 0xE3 && text.substr(i, 3) == "\xE3\x80\x81") // ideographic comma
            ++commas;
    }
}

} // namespace

bool ParagraphLike(Kind kind)
{
    return kind == Kind::Paragraph || kind == Kind::Pre || kind == Kind::Cell || kind == Kind::Quote ||
           kind == Kind::Item || kind == Kind::Heading;
}

void CountElements(const PageEvents& page, std::vector<Counts>& counts, std::vector<Kind>& kinds)
{
    const std::vector<Element>& elements = page.Elements();
    counts.assign(elements.size(), Counts{});
    kinds.assign(elements.size(), Kind::Other);
    // The kind of each name of the page, looked up once.
    std::vector<Kind> kindOfName;
    for (std::size_t name = 0; name < page.NameCount(); ++name)
        kindOfName.push_back(KindOf(page.Name(static_cast<std::uint16_t>(name))));
    std::vector<std::uint32_t> open;
    std::vector<std::uint32_t> paragraphs; // the paragraph-like elements open
    std::uint32_t started = 0;
    int inLink = 0;
    for (const Event& event : page.Events()) {
        switch (event.kind) {
        case Event::Kind::Start: {
            const auto e = static_cast<std::uint32_t>(event.index);
            ++started;
            kinds[e] = kindOfName[elements[e].name];
            if (ParagraphLike(kinds[e]))
                paragraphs.push_back(e);
            if (kinds[e] == Kind::Link)
                ++inLink;
            open.push_back(e);
            break;
        }
        case Event::Kind::End: {
            const auto e = static_cast<std::uint32_t>(event.index);
            if (open.empty() || open.back() != e)
                break;
            open.pop_back();
            if (!paragraphs.empty() && paragraphs.back() == e)
                paragraphs.pop_back();
            if (kinds[e] == Kind::Link)
                --inLink;
            Counts& c = counts[e];
            // With element 3 holding 4 and 5, six have started when 3 ends, which gives 5; an
            // element with nothing inside gets its own index.
            c.lastInside = started - 1; // the elements are in page order
            if (!open.empty()) {
                // Inner elements end first, so c already covers all that is inside it; ownChars
                // and ownProse are not passed up.
                Counts& parent = counts[open.back()];
                parent.chars += c.chars;
                parent.linkChars += c.linkChars;
                parent.commas += c.commas;
            }
            break;
        }
        case Event::Kind::Text: {
            if (open.empty())
                break;
            std::uint32_t chars = 0;
            std::uint32_t commas = 0;
            CountText(page.TextOf(event), chars, commas);
            Counts& c = counts[open.back()];
            c.chars += chars;
            c.ownChars += chars;
            c.commas += commas;
            if (inLink > 0)
                c.linkChars += chars;
            // In a p holding a b, the text of the b is ownChars of the b but ownProse of the p.
            Counts& owner = counts[paragraphs.empty() ? open.back() : paragraphs.back()];
            const std::string_view text = page.TextOf(event);
            // A credit word counts only before the owner has any visible text, so this test must
            // come before ownProse grows; a © counts anywhere.
            if ((owner.ownProse == 0 && chars > 0 && BeginsCredit(text)) || text.find("\xC2\xA9") != text.npos)
                owner.creditMarked = true;
            owner.ownProse += chars;
            if (inLink > 0)
                owner.ownProseLinks += chars;
            break;
        }
        }
    }
}

} // namespace engine::readable::article
