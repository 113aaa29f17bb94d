#pragma once
// The article's choice (Article.cpp) when the page is not one article: a
// table of contents, an index, a documentation page. All of it is kept
// then, but for its navigation.
#include "engine/ArticleCounts.h"
#include "engine/PageEvents.h"

#include <vector>

namespace engine::readable::article {

// Whether what `shown` keeps is too small a part of the page's own text
// (of all but its boilerplate) to be its article: a page of links such as
// a table of contents or an index.
bool TooLittle(const std::vector<Counts>& counts, const std::vector<PageEvents::Shown>& shown);

// Shows all the page but its boilerplate.
void ShowAllButNavigation(const std::vector<Counts>& counts, std::vector<PageEvents::Shown>& shown);

// Shows every element but the navigation bars: short blocks that the page
// marks as navigation, or that it sets aside and are mostly links. A
// document's footer and the sidebar that holds its own table of contents
// are part of it.
void ShowAllButBars(const PageEvents& page, const std::vector<Counts>& counts, const std::vector<Kind>& kinds,
                    std::vector<PageEvents::Shown>& shown);

} // namespace engine::readable::article
