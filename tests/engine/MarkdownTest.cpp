// Markdown both ways: a page's Markdown (its structure kept, its text
// escaped, rendered back by cmark-gfm to the same words), and Markdown
// notes rendered into pages.
#include "engine/Markdown.h"
#include "engine/MarkdownPage.h"
#include "engine/Readable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::StringList;

StringList Markdown(const std::string& page, std::int32_t width = 0,
                    engine::PageScope scope = engine::PageScope::WholePage)
{
    return engine::ReadableHtmlToText(page, width, scope, {}, engine::TextForm::Markdown).ToList();
}

std::string Joined(const StringList& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::vector<std::string> Words(const StringList& lines)
{
    std::vector<std::string> words;
    for (const auto& line : lines) {
        std::istringstream in(line);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

// The words of the readable text of `page`, and of its Markdown rendered
// by cmark-gfm: the same, in the same order.
void ExpectSameWords(const std::string& page, std::int32_t width = 0)
{
    const std::string markdown = Joined(Markdown(page, width));
    const std::string html = engine::MarkdownToHtml(markdown);
    EXPECT_EQ(Words(engine::ReadableHtmlToText(html, 75).ToList()),
              Words(engine::ReadableHtmlToText(page, 75).ToList()))
        << markdown;
}

struct Case {
    std::string page;
    StringList want;
};

template <std::size_t N>
void CheckAll(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Markdown(c.page), c.want);
    }
}

// Blocks keep their kind; what readable text leaves out, Markdown leaves out.
TEST(MarkdownText, WritesTheBlocksOfThePage)
{
    const Case cases[] = {
        {"<title>T</title><script>x</script><h1>Head</h1><p>One <b>two</b> <i>three</i></p><h3>Small</h3>",
         {"T", "", "# Head", "", "One **two** *three*", "", "### Small"}},
        {"<blockquote><p>a</p><p>b</p></blockquote><hr><p>c</p>", {"> a", ">", "> b", "", "___", "", "c"}},
        {"<p>line<br>next<br><br>new paragraph</p>", {"line\\", "next", "", "new paragraph"}},
        {"<div hidden>h</div><iframe>f</iframe><form>Name <input> <button>Send</button></form>", {"Name Send"}},
        // Lists: nesting, start numbers, items holding blocks.
        {"<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>", {"- a", "  - b", "  - c", "- d"}},
        {"<ol start=9><li>nine</li><li>ten<ol><li>x</li></ol></li></ol>", {"9. nine", "10. ten", "    1. x"}},
        {"<p>p</p><ol start=3><li>c</li></ol>", {"p", "", "3. c"}},
        {"<ul><li>a</li></ul><ul><li>b</li></ul>", {"- a", "", "* b"}},
        {"<ul><li><p>a</p><pre>code</pre></li></ul>", {"- a", "", "  ```", "  code", "  ```"}},
        {"<ul><li>a</li></ul><p>after</p>", {"- a", "", "after"}},
        // Code: fences longer than any backtick run, language from the class.
        {"<pre><code class=\"language-cpp\">int a;\n\nf(`x`);\n</code></pre>",
         {"```cpp", "int a;", "", "f(`x`);", "```"}},
        {"<pre class=lang-sh>a ``` b</pre>", {"````sh", "a ``` b", "````"}},
        {"<p>call <code>f(*x)</code> or <code>a`b</code> or <kbd>`</kbd></p>",
         {"call `f(*x)` or ``a`b`` or `` ` ``"}},
        // Code spans side by side are one: their backticks would make one run.
        {"<p><code>a.</code><code>b</code><em>c</em> <code>d</code><a href=e><code>f</code></a></p>",
         {"`a.b`*c* `d`[`f`](e)"}},
        // Links and images, the URL as written, the title kept.
        {"<p><a href=\"/x y\" title='T \"q\"'>go</a> <a href=a(b)>p</a> <a name=n>anchor</a></p>",
         {"[go](</x y> \"T \\\"q\\\"\") [p](a\\(b\\)) anchor"}},
        {"<p><a href=/a><img src=i.png alt=\"A [b]\"></a> <a href=/e></a>!<a href=/b>x</a></p>",
         {"[![A \\[b\\]](i.png)](/a) \\![x](/b)"}},
        {"<head><base href=\"http://h.org/d/p.html\"></head><p><a href=../up>u</a> <a href=//o.org/>o</a> "
         "<a href=#f>f</a> <img src=i.png alt=i></p>",
         {"[u](http://h.org/up) [o](http://o.org/) [f](http://h.org/d/p.html#f) ![i](http://h.org/d/i.png)"}},
        // Tables: a header row, '|' escaped, spans as empty cells.
        {"<table><tr><th>a|b</th><th>c</th></tr><tr><td colspan=2>wide<br>cell</td></tr>"
         "<tr><td><code>x|y</code></td><td><a href='/p|q'>l</a></td></tr></table>",
         {"| a\\|b | c |", "| --- | --- |", "| wide cell |  |", "| `x\\|y` | [l](/p\\|q) |"}},
        {"<table><caption>Cap</caption><tr><td rowspan=2>r</td><td>1</td></tr><tr><td>2</td></tr></table>",
         {"Cap", "", "| r | 1 |", "| --- | --- |", "|  | 2 |"}},
        // A table that lays out blocks is written as its blocks.
        {"<table><tr><td><h2>Menu</h2><ul><li>a</li></ul></td><td><p>text</p></td></tr></table>",
         {"## Menu", "", "- a", "", "text"}},
    };
    CheckAll(cases);
}

// Every character that Markdown would read as syntax is escaped, so that
// the rendered Markdown shows the page's text.
TEST(MarkdownText, EscapesThePagesText)
{
    const Case cases[] = {
        {"<p>*a* _b_ snake_case `c` [d](e) &lt;i&gt; a\\b ~~s~~ &amp;amp; &amp; x</p>",
         {"\\*a\\* \\_b\\_ snake_case \\`c\\` \\[d\\](e) \\<i> a\\\\b \\~\\~s\\~\\~ \\&amp; & x"}},
        {"<p># not a heading</p><p>1. not a list</p><p>- no</p><p>&gt; no</p><p>+ no</p><p>2) no</p>",
         {"\\# not a heading", "", "1\\. not a list", "", "\\- no", "", "\\> no", "", "\\+ no", "", "2\\) no"}},
        {"<p>a<br>=== <br>---</p>", {"a\\", "\\===\\", "\\---"}},
        {"<h2>C# ##</h2>", {"## C# \\##"}},
        {"<table><tr><td>a|b</td><td>c</td></tr></table>", {"| a\\|b | c |", "| --- | --- |"}},
    };
    CheckAll(cases);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ExpectSameWords(c.page);
    }
}

// Emphasis whose delimiters could not open or close is written as text.
TEST(MarkdownText, EmphasisThatMarkdownCannotSayIsText)
{
    const Case cases[] = {
        {"<p>a<em>(b)</em>c</p>", {"a(b)c"}},
        {"<p>x<em> spaced </em>y</p>", {"x *spaced* y"}},
        {"<p><em></em><b> </b>z</p>", {"z"}},
        {"<p><em>a <em>b</em></em></p>", {"*a b*"}},
        // A closing delimiter after punctuation closes only before a blank
        // or punctuation; a no-break space stays outside the delimiters.
        {"<p>the <em><code>n</code></em>th, <em><code>n</code></em>. <b>x:\xC2\xA0</b>y</p>",
         {"the `n`th, *`n`*. **x:**\xC2\xA0y"}},
    };
    CheckAll(cases);
}

// Odd nestings: what the Markdown says, and the words it renders to.
TEST(MarkdownText, OddNestingsKeepTheirWords)
{
    std::string escapedTicks;
    for (int i = 0; i < 80; ++i)
        escapedTicks += "\\`";
    const Case cases[] = {
        // Empty items of a bullet list are left out, but where they begin
        // an item (readable text shows neither marker); markers on one line
        // differ, or they would make a rule.
        {"<ul><li>x</li><li></li><li><ul><li><ul><li></li></ul></li></ul></li><li>a</li></ul>",
         {"- x", "- * -", "- a"}},
        {"<body><li><dl><dt><li></li><blockquote>q</blockquote>", {"- *", "  >", "  > q"}},
        {"<body><li><hr><b><li></b>x", {"- ___", "  -", "", "  x"}},
        {"<body><li><blockquote><li></li></blockquote>x", {"- > -", "", "  x"}},
        // No-break spaces or an image show no words: the item they begin
        // has not shown its marker, and an empty item in it is kept.
        {"<li><div>&nbsp;<li></li></div>x", {"- \xC2\xA0", "", "  -", "", "  x"}},
        {"<li><div><img src=i.png><li></li></div>x", {"- ![](i.png)", "", "  -", "", "  x"}},
        // An item outside any list ends only its own list.
        {"<li>a<ol start=7><li>b</li><li>c</li></ol></li><p>d</p>", {"- a", "", "  7. b", "  8. c", "", "d"}},
        // A list that cannot interrupt a paragraph begins a line of markers.
        {"<p>p</p><ol start=7><li><ul><li>x</li></ul></li></ol>", {"p", "", "7. - x"}},
        // An item that begins a list of its own right after another list.
        {"<ol><li>a<ol><li>b</li></ol><del><li>c</li></del></li></ol>", {"1. a", "   1. b", "", "   2) ~~c~~"}},
        // Markdown numbers a list's items one by one: an item whose number
        // is not the next begins a list.
        {"<ol start=7><li>a<div><li>b</li><li>c</li></div></li><li>d</li></ol>",
         {"7. a", "", "   8. b", "", "   9) c", "", "10) d"}},
        {"<ol start=7><li>a</li><ol start=7><li>b</li></ol></ol>", {"7. a", "", "7) b"}},
        // An item after a paragraph that it cannot interrupt.
        {"<ol><li>a<div><li>b</li>p<li>c</li></div></li></ol>", {"1. a", "", "   2. b", "", "   p", "", "   3. c"}},
        // An item inside a quote inside an item of its list.
        {"<ol start=7><li>a<blockquote><p>q</p><li>b</li></blockquote></li></ol>",
         {"7. a", "   >", "   > q", "   >", "   > 8. b"}},
        // A code block of blanks still shows its item.
        {"<ul><li><pre> </pre></li><li>b</li></ul>", {"- ```", "", "", "  ```", "- b"}},
        // Emphasis taken back before a letter, with those it closed around
        // and whatever follows it.
        {"<p><em><del>x)</del></em>y <em>a.</em><em>b</em></p>", {"x)y a.*b*"}},
        // Taken back with the emphasis closed inside one that closed
        // right before it.
        {"<p><del><b><em>*</em></b></del>x_y</p>", {"\\*x_y"}},
        // Between two punctuation marks inside an emphasis, '_' (a '*'
        // there could close the emphasis around it).
        {"<p><em><b><code>a</code></b> b.<b><code>c</code></b><code>d</code></em></p>", {"***`a`** b.__`c`__`d`*"}},
        // Code spans on either side of an emphasis's opening delimiter are
        // one, the emphasis around both: taken back before the letter, it
        // would leave their backticks side by side.
        {"<p><code>a<i>b</code>c</p>", {"`ab`c"}},
        // A run of backticks too long for a code span's fence: text.
        {"<p>a <code>" + std::string(80, '`') + "</code></p>", {"a " + escapedTicks}},
        // Text between a table's rows: the table is written as its blocks.
        {"<table><tr><td>a</td><td>b</td></tr><caption>cap</caption><tr><td>c</td><td>d</td></tr></table>",
         {"a", "", "b", "", "cap", "", "c", "", "d"}},
    };
    CheckAll(cases);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ExpectSameWords(c.page);
    }
}

// With a width, paragraphs are filled, and no line begins with a word that
// would begin a block.
TEST(MarkdownText, FillsParagraphsAtAWidth)
{
    const std::string page = "<p>one two three - four 12. five # six &gt; seven [eight] nine ten eleven</p>"
                             "<ul><li>alpha beta gamma delta epsilon</li></ul>";
    const StringList lines = Markdown(page, 16);
    EXPECT_EQ(lines, (StringList{"one two three -", "four 12. five #", "six > seven", "\\[eight\\] nine",
                                 "ten eleven", "", "- alpha beta", "  gamma delta", "  epsilon"}));
    ExpectSameWords(page, 16);
}

// The round trip gives the words of readable text, in order, for pages of
// every shape.
TEST(MarkdownText, RoundTripKeepsTheWords)
{
    const std::string pages[] = {
        "<html><head><title>Doc</title></head><body><nav><a href=/>Home</a> | <a href=/x>X</a></nav>"
        "<h1>Title <a class=headerlink href=#t>¶</a></h1><p>Use <code>x_y</code> with <em>care</em>; "
        "see <a href='a b'>the [manual]</a>.</p><dl><dt>term</dt><dd>meaning * 2</dd></dl>"
        "<table><thead><tr><th>Name</th><th>Value</th></tr></thead><tbody><tr><td>a</td><td>1 | 2</td></tr>"
        "<tr><td><p>b</p><p>c</p></td></tr></tbody></table><pre>  indented\n    code</pre>"
        "<ol><li>one<ul><li>two<blockquote>three</blockquote></li></ul></li><li><pre>four</pre></li></ol>"
        "</body></html>",
        "<div><a href=/story><h2>Story</h2><p>Lead text</p></a><span>1.</span> <b>- 2</b><br># 3</div>"
        "<table><tr><td><table><tr><td>in</td><td>ner</td></tr></table></td><td>x</td></tr></table>"
        "<li>loose item</li><p>after 10) items</p>",
        "<p>\xE4\xB8\xAD\xE6\x96\x87\xE3\x80\x82 caf\xC3\xA9 &nbsp;&copy; <sub>1</sub><sup>2</sup></p>",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ExpectSameWords(page);
        ExpectSameWords(page, 20);
    }
}

// The article as Markdown: the same choice of content, with its links.
TEST(MarkdownText, ArticleKeepsItsMarkdown)
{
    std::string prose;
    for (int i = 0; i < 6; ++i)
        prose += "<p>The council met on Tuesday, and after a long debate it approved the plan, said the mayor, "
                 "who had asked for it since 2015, although some worried about the cost" +
                 std::string(i == 3 ? " (<a href=more title=More>more</a>)" : "") + ".</p>";
    const std::string page = "<html><head><title>Plan</title><base href=http://n.org/></head><body>"
                             "<nav><a href=/a>News</a> <a href=/b>Sport</a></nav><article><h1>Plan</h1>" +
                             prose + "</article><footer>Cookies</footer></body></html>";
    const std::string markdown = Joined(Markdown(page, 0, engine::PageScope::Article));
    EXPECT_NE(markdown.find("# Plan\n"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("[more](http://n.org/more \"More\")"), std::string::npos) << markdown;
    EXPECT_EQ(markdown.find("Sport"), std::string::npos) << markdown;
    EXPECT_EQ(Words(engine::ReadableHtmlToText(engine::MarkdownToHtml(markdown), 75).ToList()),
              Words(engine::ReadableHtmlToText(page, 75, engine::PageScope::Article).ToList()));
}

TEST(MarkdownText, ResolvesAgainstTheBase)
{
    const struct {
        std::string base, url, want;
    } cases[] = {
        // RFC 3986, section 5.4.
        {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
        {"http://a/b/c/d;p?q", "./g/", "http://a/b/c/g/"},
        {"http://a/b/c/d;p?q", "/g", "http://a/g"},
        {"http://a/b/c/d;p?q", "//g", "http://g"},
        {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
        {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
        {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
        {"http://a/b/c/d;p?q", "../..", "http://a/"},
        {"http://a/b/c/d;p?q", "g?y/./x", "http://a/b/c/g?y/./x"},
        {"http://a", "g", "http://a/g"},
        // Addresses with a scheme, and no base, stay as written.
        {"http://a/b", "mailto:x@y", "mailto:x@y"},
        {"", "../g", "../g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " " + c.url);
        EXPECT_EQ(engine::markdown::ResolvedUrl(c.base, c.url), c.want);
    }
}

// A note with every construct renders into our page; raw HTML and
// javascript: links only with unsafe.
TEST(MarkdownPage, RendersANoteIntoThePage)
{
    const std::string note = "Intro\n\n# My *note* & `co`\n\n## Part\n\n- a\n  1. b\n- [ ] task\n- [x] done\n\n"
                             "> quote\n\n```py\nx = 1\n```\n\n| h | i |\n|---|---|\n| 1 | 2 |\n\n"
                             "~~gone~~ **bold** [l](http://x.org \"t\") ![i](i.png) www.example.com\n\n"
                             "***\n\n<b>raw</b> [j](javascript:alert(1))\n";
    const StringList page = engine::MarkdownPage(note, "file", "Verdalo 1.2");
    const std::string html = Joined(page);
    EXPECT_EQ(page[3], "<TITLE>My note &amp; co</TITLE>");
    EXPECT_EQ(page[15], "");
    EXPECT_EQ(page[16], "<p>Intro</p>");
    for (const char* want : {"<h1>My <em>note</em> &amp; <code>co</code></h1>", "<li>a\n<ol>", "<blockquote>",
                             "<pre><code class=\"language-py\">x = 1\n</code></pre>", "<table>", "<td>2</td>",
                             "<del>gone</del>", "<strong>bold</strong>", "<a href=\"http://x.org\" title=\"t\">l</a>",
                             "<img src=\"i.png\" alt=\"i\" />", "<a href=\"http://www.example.com\">",
                             "type=\"checkbox\"", "<hr />", "<!-- raw HTML omitted -->", "<a href=\"\">j</a>"})
        EXPECT_NE(html.find(want), std::string::npos) << want << "\n" << html;
    EXPECT_EQ(html.find("<b>raw</b>"), std::string::npos);
    EXPECT_EQ(page[page.size() - 3], "");
    EXPECT_EQ(page.back(), "</HTML>");

    const std::string unsafe = Joined(engine::MarkdownPage(note, "file", "Verdalo 1.2", true));
    EXPECT_NE(unsafe.find("<b>raw</b>"), std::string::npos);
    EXPECT_NE(unsafe.find("href=\"javascript:alert(1)\""), std::string::npos);

    // No heading: the title and a heading from the file's name.
    const StringList plain = engine::MarkdownPage("just *text*", "notes", "Verdalo 1.2");
    EXPECT_EQ(plain[3], "<TITLE>notes</TITLE>");
    EXPECT_EQ(plain[16], "<h2 align=center>notes</h2>");
    EXPECT_EQ(plain[18], "<p>just <em>text</em></p>");
}

} // namespace
