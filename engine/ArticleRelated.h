#pragma once
// Lists of other stories inside an article's own container: the heading
// that announces them ("Related stories", "Mehr zum Thema", "Czytaj też")
// and what stands under it, and "Read also: ..." lines between paragraphs.
// They are told by their words: such lists are written with the same text
// and markup as the article, but their headings are a handful of set
// phrases in every language.
#include "engine/ArticleCounts.h"
#include "engine/PageEvents.h"

#include <string_view>
#include <vector>

namespace engine::readable::article {

// Whether `text` is a heading of related stories, whole ("Related
// stories", "Schon gelesen?"), or such a heading and a colon that begins a
// line ("Lesen Sie auch: ..."): `whole` says which.
bool RelatedHeading(std::string_view text, bool whole);

// Leaves out of `shown` the related lists that it still shows: an element
// whose whole text is one of the phrases, with the blocks of links that
// follow it in its parent, and a paragraph that begins with a phrase and a
// colon and is mostly links.
void DropRelated(const PageEvents& page, const std::vector<Counts>& counts, const std::vector<Kind>& kinds,
                 std::vector<PageEvents::Shown>& shown);

} // namespace engine::readable::article
