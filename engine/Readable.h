#pragma once
// Readable text: the second conversion mode, asked for through
// WindowPort::ReadableText (the window's "Readable text" box, the tool's
// --readable). The plain conversion (Transforms.h) stays the default.
//
// HTML to text: the page is parsed by libxml2's HTML parser (pushed in
// pieces, events only, no tree), which also decodes the entities. Left
// out: script, style, template, noscript, iframe and the media elements'
// fallback text, head (its title becomes the first paragraph), comments,
// and every element with the `hidden` attribute or an inline
// "display:none". Block elements end a line, paragraphs, headings, lists,
// tables and preformatted blocks stand between blank lines, list items
// begin with "* " (numbered lists "1. ", "2. " ...), blanks collapse, and
// lines are filled word by word (readable::Layout). The page's charset:
// a byte-order mark, else its own <meta> declaration, else UTF-8 when the
// bytes are valid UTF-8, else what uchardet detects; the text is written
// in the active code page, '?' for a character it cannot hold.
#include "engine/OutputLines.h"
#include "platform/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// How much of the page readable text keeps: all of it, or only its main
// content, the article without the site around it (Article.h).
enum class PageScope : std::uint8_t { WholePage, Article };

// How readable text is written: as lines of text, or as Markdown
// (Markdown.h), whose paragraphs are filled only for a width above 0.
enum class TextForm : std::uint8_t { Plain, Markdown };

// The lines of readable text of the page `bytes` (a whole file), at most
// `charsPerLine` characters of the active code page each. Only a word
// longer than that is cut, between characters: at the width, or after the
// last '/', '-', '.' or such separator when one stands in the second half
// of the line. `declaredCharset` is a charset label given with the page
// from outside it (an HTTP Content-Type): when iconv knows it, the page is
// read in it unless the page begins with a byte-order mark.
LineText ReadableHtmlToText(std::string_view bytes, std::int32_t charsPerLine,
                            PageScope scope = PageScope::WholePage, std::string_view declaredCharset = {},
                            TextForm form = TextForm::Plain);

// The same conversion for a page handed over in blocks as it is read: the
// blocks of kBlock bytes from the start of the file, the last one shorter.
// A page that is UTF-8 by its byte-order mark or its own declaration is
// parsed as its blocks come, so a big page is never held whole; any other
// page is gathered and converted at the end, since its charset may depend
// on every byte. ReadableHtmlToText hands its bytes over in the same
// blocks, so both give the same lines.
class ReadablePage {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    explicit ReadablePage(std::int32_t charsPerLine, PageScope scope = PageScope::WholePage,
                          TextForm form = TextForm::Plain);
    ~ReadablePage();
    ReadablePage(const ReadablePage&) = delete;
    ReadablePage& operator=(const ReadablePage&) = delete;

    // The next bytes of the file, whose size at opening was `fileSize`
    // (0: not known), which gives room at once for a page gathered whole.
    void Add(std::string_view block, std::uint64_t fileSize = 0);
    // The lines of the whole page; nothing may be added after.
    LineText Finish();

    struct Parse;

private:
    void Decide();
    void Stream(std::string_view bytes, bool last);

    std::int32_t charsPerLine_;
    PageScope scope_;
    TextForm form_;
    std::string gathered_;   // the page so far, until its charset is known; all of it when not streamed
    bool decided_ = false;
    bool streamed_ = false;
    std::string utf8Carry_;  // a character cut by the end of a block
    std::string tagCarry_;   // an end tag of html or body not yet closed
    std::unique_ptr<Parse> parse_;
};

// `line` with every '&', '<' and '>' written as an entity, so that a text
// line such as "if a<b and c>d" shows in a page as written instead of
// opening a tag. The same as the first three steps of
// Grustring::ChangeTSym; blanks are left as they are.
std::string EscapedText(std::string_view line);
platform::StringList EscapedTextLines(const platform::StringList& lines);

} // namespace engine
