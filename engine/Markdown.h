#pragma once
// Markdown of a page: the readable mode's parse (the same charset handling,
// the same elements left out) written as CommonMark with GitHub's pipe
// tables instead of filled text lines. Asked for through
// ReadableHtmlToText(..., TextForm::Markdown); this writer takes the parse's
// events (or the article's, given again) and gives the lines.
//
// What the page says goes in as its Markdown: ATX headings, paragraphs,
// bullet and ordered lists (with their start number) nested to any depth,
// block quotes, fenced code blocks from <pre> (language from a "language-x"
// or "lang-x" class), code spans, emphasis, strong emphasis, strikethrough,
// links with their URL as written (made absolute only against a <base
// href>), images, pipe tables, rules and hard line breaks. Every character
// of the page's text that Markdown would read as syntax is escaped, so the
// rendered Markdown shows the page's text; no raw HTML is written. A table
// that lays out blocks (headings, lists, code, quotes or other tables in
// its cells) is written as the blocks it holds rather than as a table.
#include "engine/OutputLines.h"
#include "engine/PageEvents.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine::markdown {

class Writer final : public readable::PageSink {
public:
    // Paragraph lines are filled up to `width` characters; 0 or less: one
    // line for each paragraph (Markdown readers fill the lines themselves).
    explicit Writer(std::int32_t width);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Start(std::string_view name, readable::Attributes attributes) override;
    void End(std::string_view name) override;
    void Text(std::string_view utf8) override;

    // The page's <base href>, when it is not given to Start (the article
    // scope gives only what it shows, without the head).
    void SetBase(std::string_view href);

    // The lines of UTF-8 made so far; the writer starts over.
    LineText Finish();

    struct State;

private:
    std::unique_ptr<State> s_;
    int depth_ = 0;
    int skipFrom_ = 0; // depth of the element whose content is left out, 0: none
    bool titleSeen_ = false;
};

// Passes a page's events on to `next` and tells `writer` the page's
// <base href> on the way.
class BaseWatch final : public readable::PageSink {
public:
    BaseWatch(readable::PageSink& next, Writer& writer) : next_(next), writer_(writer) {}
    void Start(std::string_view name, readable::Attributes attributes) override;
    void End(std::string_view name) override { next_.End(name); }
    void Text(std::string_view utf8) override { next_.Text(utf8); }

private:
    readable::PageSink& next_;
    Writer& writer_;
    bool seen_ = false;
};

// `text` with every character Markdown would read as syntax escaped with a
// backslash, for a place inside a paragraph (not at the start of a line);
// `inTable` escapes '|' too.
std::string EscapedInline(std::string_view text, bool inTable = false);

// `url` resolved against `base` (RFC 3986, section 5.2); `url` unchanged
// when it has a scheme or `base` is empty.
std::string ResolvedUrl(std::string_view base, std::string_view url);

} // namespace engine::markdown
