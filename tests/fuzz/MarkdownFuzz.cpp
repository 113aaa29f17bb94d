// The Markdown of generated pages: each input byte picks a piece of HTML
// (an element's start or end, a word, a character Markdown reads as
// syntax, a blank) and the pieces make the page; inside <pre> only inline
// pieces are taken, as HTML allows (readable text lays out a list or a
// table inside <pre> with markers and gaps a code block does not have). Checks, besides no crash
// and no sanitizer report, the round trip: the page's Markdown rendered by
// cmark-gfm has the words of the page's readable text, in the same order,
// with paragraphs unfilled and filled at a small width; and cmark-gfm
// finds no raw HTML in it.
#include "engine/MarkdownPage.h"
#include "engine/Readable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string_view kPieces[] = {
    "<p>", "</p>", "<div>", "</div>", "<em>", "</em>", "<b>", "</b>", "<i>", "</i>", "<del>", "</del>",
    "<a href=x>", "<a href='a b' title=\"t\">", "</a>", "<code>", "</code>", "<pre>", "</pre>",
    "<pre><code class=language-c>", "<ul>", "</ul>", "<ol start=7>", "</ol>", "<li>", "</li>", "<table>",
    "</table>", "<tr>", "<td>", "<th colspan=2>", "<td rowspan=2>", "<caption>", "<br>", "<hr>", "<h1>",
    "</h1>", "<h3>", "</h3>", "<blockquote>", "</blockquote>", "<img src=i.png alt='a*b'>", "<dl><dt>",
    "<dd>", "<span>", "</span>", "<script>s</script>", "<title>T</title>", "<base href=http://h/d/>",
    "word", "Word2", "x_y", "*", "_", "`", "``", "```", "[", "]", "(", ")", "!", "#", "##", "1.", "2)",
    "-", "+", "=", "~", "|", ">", "&lt;", "&amp;", "&amp;amp;", "\\", "\"", "&nbsp;", "\xC3\xA9",
    "\xE4\xB8\xAD", " ", "  ", "\n", "\t",
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

std::vector<std::string> Words(const engine::LineText& lines)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in{std::string(lines[i])};
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string page;
    bool inPre = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::string_view piece = kPieces[data[i] % std::size(kPieces)];
        if (piece.rfind("</pre", 0) == 0) {
            inPre = false;
        } else if (inPre) {
            static constexpr std::string_view kBlocks[] = {"<p", "</p", "<div", "</div", "<ul", "</ul", "<ol",
                                                           "</ol", "<li", "</li", "<t", "</t", "<caption", "<hr",
                                                           "<h", "</h", "<blockquote", "</blockquote", "<d", "<pre"};
            if (std::any_of(std::begin(kBlocks), std::end(kBlocks),
                            [&](std::string_view b) { return piece.rfind(b, 0) == 0; }))
                continue;
        } else if (piece.rfind("<pre", 0) == 0) {
            inPre = true;
        }
        page += piece;
    }
    const std::vector<std::string> want = Words(engine::ReadableHtmlToText(page, 1 << 20));
    for (const std::int32_t width : {0, 12}) {
        const engine::LineText lines =
            engine::ReadableHtmlToText(page, width, engine::PageScope::WholePage, {}, engine::TextForm::Markdown);
        std::string markdown;
        for (std::size_t i = 0; i < lines.size(); ++i)
            markdown.append(lines[i]).push_back('\n');
        const std::string html = engine::MarkdownToHtml(markdown);
        Check(html.find("raw HTML omitted") == std::string::npos);
        Check(Words(engine::ReadableHtmlToText(html, 1 << 20)) == want);
    }
    return 0;
}
