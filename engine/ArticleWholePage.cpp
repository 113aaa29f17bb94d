/*
 * Judges whether the chosen article is too small, and offers two ways of showing nearly the whole
 * page instead. Both walk the elements in page order and jump over a rejected element with all it
 * holds by going to lastInside + 1. They only ever set Yes, so elements already shown stay shown.
 */
#include "engine/ArticleWholePage.h"

namespace engine::readable::article {

namespace {

using Shown = PageEvents::Shown;

constexpr double kLeastShare = 0.3;      // of the page's own text, for an article
constexpr std::uint32_t kBarChars = 400; // characters of a navigation bar at most
constexpr double kBarLinks = 0.5;        // link density of a block of links

bool NavigationBar(std::string_view marks, const Counts& c, Kind kind)
{
    // Length is tested first, so even a nav element of more than 400 characters is kept.
    if (c.chars > kBarChars)
        return false;
    if (kind == Kind::Nav || NavigationNamed(marks))
        return true;
    return c.boilerplate && LinkDensity(c) > kBarLinks;
}

} // namespace

bool TooLittle(const std::vector<Counts>& counts, const std::vector<Shown>& shown)
{
    std::uint64_t kept = 0;
    std::uint64_t own = 0;
    for (std::size_t e = 0; e < counts.size(); ++e) {
        if (shown[e] == Shown::Yes)
            kept += counts[e].ownChars;
        if (!counts[e].inBoilerplate)
            own += counts[e].ownChars;
    }
    // Own characters are summed so that text is not counted again for each element around it.
    // Keeping 200 of 1000 is too little (200 < 300); a page without text gives 0 < 0, false.
    return kept < own * kLeastShare;
}

void ShowAllButNavigation(const std::vector<Counts>& counts, std::vector<Shown>& shown)
{
    for (std::uint32_t e = 0; e < counts.size();) {
        if (counts[e].boilerplate) {
            e = counts[e].lastInside + 1;
            continue;
        }
        shown[e] = Shown::Yes;
        ++e;
    }
}

void ShowAllButBars(const PageEvents& page, const std::vector<Counts>& counts, const std::vector<Kind>& kinds,
                    std::vector<Shown>& shown)
{
    const std::vector<Element>& elements = page.Elements();
    for (std::uint32_t e = 0; e < elements.size();) {
        if (NavigationBar(page.Marks(elements[e]), counts[e], kinds[e])) {
            e = counts[e].lastInside + 1;
            continue;
        }
        shown[e] = Shown::Yes;
        ++e;
    }
}

} // namespace engine::readable::article
