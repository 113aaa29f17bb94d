#pragma once
// Markdown notes to pages: the text-to-HTML direction with the Markdown
// input choice (WindowPort::MarkdownInput, verdalo-batch --to-html
// --markdown). The note is rendered by cmark-gfm with GitHub's extensions
// (tables, strikethrough, autolinks, task lists) into the body of the page
// that text to HTML writes; the page's title is the text of the note's
// first heading, else the file's base name.
#include "platform/StringList.h"

#include <string>
#include <string_view>

namespace engine {

// The HTML of the Markdown `utf8`. Raw HTML in it and links to
// "javascript:", "vbscript:", "file:" and most "data:" addresses are left
// out (cmark-gfm's safe mode) unless `unsafe`.
std::string MarkdownToHtml(std::string_view utf8, bool unsafe = false);

// The text of the first heading of the Markdown `utf8`, blanks collapsed;
// empty when it has none.
std::string FirstHeadingOf(std::string_view utf8);

// The page of the note `bytes` (UTF-8, or else the active code page) whose
// file has the base name `baseName`, in the active code page: the head of
// TextToHtmlPage with the title from the note, the note's HTML as body
// (after a heading of the base name when the note has no heading of its
// own).
platform::StringList MarkdownPage(std::string_view bytes, std::string_view baseName, std::string_view caption,
                                  bool unsafe = false);

} // namespace engine
