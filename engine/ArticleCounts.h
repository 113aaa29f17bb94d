#pragma once
// The first step of the article's choice (Article.cpp): what every element
// of a page holds, counted in one pass over its events.
#include "engine/ArticleSigns.h"
#include "engine/PageEvents.h"

#include <cstdint>
#include <vector>

namespace engine::readable::article {

// 48 bytes for each element of a page: kept small, as a page may have
// hundreds of thousands.
struct Counts {
    double points = 0;           // first: no padding before it
    std::uint32_t chars = 0;     // visible characters
    std::uint32_t linkChars = 0; // of them inside links
    std::uint32_t ownChars = 0;  // in text of its own, not in elements inside it
    std::uint32_t commas = 0;
    std::uint32_t lastInside = 0; // the last element inside it (itself when none)
    std::uint32_t ownProse = 0;   // text whose innermost paragraph-like element it is
    std::uint32_t ownProseLinks = 0;
    std::uint32_t prose = 0;      // in paragraphs of it that are prose (few links, not boilerplate)
    std::uint32_t allProse = 0;   // the same, boilerplate or not
    bool candidate = false;
    bool creditMarked = false;    // its text begins "Photo:", "Source:" and the like, or holds a ©
    bool boilerplate = false;     // set aside by its own kind or names
    bool inBoilerplate = false;   // itself or an element around it
};

// The share of an element's text that is link text.
inline double LinkDensity(const Counts& c)
{
    return c.chars == 0 ? 0.0 : static_cast<double>(c.linkChars) / c.chars;
}

// p, pre, td, blockquote, li and headings: the elements whose text is a
// paragraph of its own.
bool ParagraphLike(Kind kind);

// Sets `kinds` to the kind of every element of `page` and `counts` to its
// visible characters, link characters, commas, text of its own and credit
// marks; the rest of each Counts is left at zero.
void CountElements(const PageEvents& page, std::vector<Counts>& counts, std::vector<Kind>& kinds);

} // namespace engine::readable::article
