#pragma once
// The article scope of readable text: which elements of a page are its
// main content (the article, the post, the documentation text) and which
// are the site around it (menus, headers and footers, sidebars, share
// bars, related links, comments, notices). The method is described at the
// top of Article.cpp.
#include "engine/PageEvents.h"

#include <vector>

namespace engine::readable {

// How each element of `page` is shown in its article: the head (for the
// title), the main content and the elements around it as frames. A page
// on which no main content stands out keeps all but its navigation.
std::vector<PageEvents::Shown> ArticleShown(const PageEvents& page);

} // namespace engine::readable
