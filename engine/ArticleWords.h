#pragma once
// What the words of a short text say of it to the article's choice
// (Article.cpp), where markup says nothing: a line of credit for a picture
// or a source, the heading of a list of other stories ("Related stories",
// "Mehr zum Thema", "Czytaj też"), a notice that asks the reader to
// subscribe, sign up or follow. Pages write these with the same markup as
// the article, inside it, but in a handful of set phrases in every
// language; the phrases are ours, gathered from news and blog pages.
#include "engine/ArticleCounts.h"
#include "engine/PageEvents.h"

#include <string_view>
#include <vector>

namespace engine::readable::article {

// Whether `text` begins (after blanks and an opening bracket) with a word of
// credit and a colon: "Photo: A. Photographer", "(Credit: The Agency)".
bool BeginsCredit(std::string_view text);

// Whether `text` is a heading of related stories, whole ("Related
// stories", "Schon gelesen?"), or such a heading and a colon that begins a
// line ("Lesen Sie auch: ..."): `whole` says which.
bool RelatedHeading(std::string_view text, bool whole);

// Whether `text` asks the reader to subscribe, sign up, download an app or
// follow the site ("Subscribe now for the full story.").
bool Notice(std::string_view text);

// Leaves out of `shown` what it still shows of these: an element whose
// whole text is a heading of related stories, with the blocks of links that
// follow it in its parent; a paragraph that begins with such a heading and a
// colon and is mostly links; a short paragraph that is a notice.
void DropByWords(const PageEvents& page, const std::vector<Counts>& counts, const std::vector<Kind>& kinds,
                 std::vector<PageEvents::Shown>& shown);

} // namespace engine::readable::article
