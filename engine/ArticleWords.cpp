#include "engine/ArticleWords.h"
#include "engine/PageCharset.h"

#include <algorithm>
#include <string>

namespace engine::readable::article {

namespace {

// Headings of related stories, lower case, without their closing
// punctuation. Gathered from news and blog pages in the languages we read.
constexpr std::string_view kRelatedPhrases[] = {
    // English
    "related", "related articles", "related stories", "related posts", "related content", "related news",
    "read more", "read also", "also read", "you may also like", "you might also like", "recommended for you",
    "more stories", "more on this story", "most read", "most popular", "don't miss",
    // German
    "mehr zum thema", "das könnte sie auch interessieren", "das könnte dich auch interessieren",
    "das thema könnte dich auch interessieren", "das könnte ihnen auch gefallen", "lesen sie auch", "lies auch",
    "auch interessant", "schon gelesen", "ähnliche beiträge", "ähnliche artikel", "weitere artikel",
    "weitere beiträge", "verwandte artikel", "meistgelesen", "meistgelesene artikel", "passend zum thema",
    "empfehlungen der redaktion",
    // French
    "à lire aussi", "a lire aussi", "lire aussi", "à lire également", "sur le même sujet", "articles similaires",
    "articles liés", "vous aimerez aussi", "les plus lus", "à voir aussi",
    // Spanish, Italian, Portuguese, Dutch
    "te puede interesar", "también te puede interesar", "lee también", "noticias relacionadas",
    "artículos relacionados", "lo más leído", "leggi anche", "articoli correlati", "potrebbe interessarti",
    "leia também", "veja também", "notícias relacionadas", "lees ook", "gerelateerde artikelen",
    "meest gelezen",
    // Polish
    "czytaj też", "czytaj także", "zobacz też", "zobacz także", "przeczytaj też", "przeczytaj także",
    "polecamy", "najczęściej czytane", "podobne artykuły",
};

// The words that begin a line of credit for a picture or a source, before
// a colon: "Photo: A. Photographer", "(Credit: The Agency)", "Quelle: dpa",
// "Crédits photos : Bestimage", in the languages of the pages we read.
constexpr std::string_view kCreditWords[] = {
    "photo", "photos", "foto", "fotos", "image", "images", "picture", "bild", "bilder", "credit",
    "credits", "crédit photo", "crédits photo", "crédits photos", "source", "sources", "quelle", "quellen",
    "abbildung", "grafik", "illustration", "fuente", "zdjęcie", "źródło", "Źródło",
};

// Notices to the reader, lower case: the words they begin with, and words
// they hold anywhere.
constexpr std::string_view kNoticeBeginnings[] = {
    "subscribe", "sign up", "follow us", "download our", "join us", "never miss", "stay up-to-date",
    "stay up to date", "abonnieren sie", "folgen sie uns", "folge uns", "suivez-nous", "abonnez-vous",
    "suscríbete", "síguenos", "obserwuj nas", "subskrybuj",
};
constexpr std::string_view kNoticeWords[] = {
    "please subscribe", "already a subscriber", "for the full story", "subscribe now",
    "signing up to", "download the app", "apps for ios",
};
// A notice that begins "Follow" names the network: "Follow the river" is
// not one.
constexpr std::string_view kNetworks[] = {"twitter", "instagram", "facebook"};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Lower case for ASCII and the Latin-1 capitals (À..Þ) in UTF-8; blanks
// collapsed to one space, none at either end.
std::string Folded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (IsBlank(c) ||
            (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0)) {
            i += c == 0xC2 ? 1 : 0;
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        out.push_back(static_cast<char>(c));
        if (c == 0xC3 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[++i]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                next = static_cast<unsigned char>(next + 0x20);
            out.push_back(static_cast<char>(next));
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool EndPunctuation(char c) { return c == ':' || c == '?' || c == '!' || c == '.' || c == ' '; }

// The visible text of element `e`, up to `most` bytes (more is cut).
std::string TextOf(const PageEvents& page, std::uint32_t e, std::size_t most)
{
    const Element& element = page.Elements()[e];
    std::string text;
    for (std::uint32_t i = element.begin; i <= element.end && text.size() < most; ++i) {
        const Event& event = page.Events()[i];
        if (event.kind == Event::Kind::Text)
            text.append(page.TextOf(event));
    }
    return text.substr(0, most);
}

} // namespace

bool BeginsCredit(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (IsBlank(static_cast<unsigned char>(text[at])) || text[at] == '('))
        ++at;
    for (const std::string_view word : kCreditWords) {
        if (!StartsWithNoCase(text, at, word))
            continue;
        std::size_t after = at + word.size();
        while (after < text.size() && (text[after] == ' ' || text.substr(after, 2) == "\xC2\xA0"))
            after += text[after] == ' ' ? 1 : 2;
        if (after < text.size() && text[after] == ':')
            return true;
    }
    return false;
}

bool RelatedHeading(std::string_view text, bool whole)
{
    std::string folded = Folded(text);
    if (whole) {
        while (!folded.empty() && EndPunctuation(folded.back()))
            folded.pop_back();
        return std::find(std::begin(kRelatedPhrases), std::end(kRelatedPhrases), folded) != std::end(kRelatedPhrases);
    }
    const std::size_t colon = folded.find(':');
    if (colon == std::string::npos)
        return false;
    std::string_view head = std::string_view(folded).substr(0, colon);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    return std::find(std::begin(kRelatedPhrases), std::end(kRelatedPhrases), head) != std::end(kRelatedPhrases);
}

bool Notice(std::string_view text)
{
    std::string folded = Folded(text);
    std::string_view f = folded;
    while (!f.empty() && (f.front() == '"' || f.front() == '\'' || f.substr(0, 2) == "\xC2\xA1" ||
                          f.substr(0, 2) == "\xC2\xBF")) // quotes, ¡ and ¿
        f.remove_prefix(f.front() == '"' || f.front() == '\'' ? 1 : 2);
    const auto begins = [&](std::string_view w) { return f.substr(0, w.size()) == w; };
    const auto holds = [&](std::string_view w) { return f.find(w) != std::string_view::npos; };
    return std::any_of(std::begin(kNoticeBeginnings), std::end(kNoticeBeginnings), begins) ||
           std::any_of(std::begin(kNoticeWords), std::end(kNoticeWords), holds) ||
           (begins("follow") && std::any_of(std::begin(kNetworks), std::end(kNetworks), holds));
}

void DropByWords(const PageEvents& page, const std::vector<Counts>& counts, const std::vector<Kind>& kinds,
                 std::vector<PageEvents::Shown>& shown)
{
    using Shown = PageEvents::Shown;
    // The longest heading worth reading, in visible characters.
    constexpr std::uint32_t kHeadingChars = 60;
    constexpr double kLinks = 0.5; // link density of a block of links
    constexpr std::uint32_t kNoticeChars = 250;
    const std::vector<Element>& elements = page.Elements();
    const auto drop = [&](std::uint32_t e) {
        std::fill(shown.begin() + e, shown.begin() + counts[e].lastInside + 1, Shown::No);
        return counts[e].lastInside + 1;
    };
    for (std::uint32_t e = 0; e < elements.size(); ++e) {
        // A page's root and body are never one of these, however short.
        if (shown[e] != Shown::Yes || counts[e].chars == 0 || kinds[e] == Kind::Body || elements[e].parent == kNoElement)
            continue;
        if (counts[e].chars <= kHeadingChars && RelatedHeading(TextOf(page, e, 4 * kHeadingChars), true)) {
            // The heading, and the blocks of links after it in its parent;
            // the first block of text after it is the article's again.
            const std::uint32_t last = counts[elements[e].parent].lastInside;
            std::uint32_t f = drop(e);
            while (f <= last && (counts[f].chars == 0 || LinkDensity(counts[f]) > kLinks))
                f = drop(f);
            e = f - 1;
        } else if (ParagraphLike(kinds[e]) && LinkDensity(counts[e]) > kLinks &&
                   counts[e].chars <= 4 * kHeadingChars &&
                   RelatedHeading(TextOf(page, e, 16 * kHeadingChars), false)) {
            e = drop(e) - 1;
        } else if ((ParagraphLike(kinds[e]) || counts[e].ownProse == counts[e].chars) &&
                   counts[e].chars <= kNoticeChars && Notice(TextOf(page, e, 8 * kNoticeChars))) {
            e = drop(e) - 1;
        }
    }
}

} // namespace engine::readable::article
