// Readable text: HTML through a real parser into paragraphs, lists and
// lines filled word by word; text lines escaped for a page.
#include "engine/PageCharset.h"
#include "engine/Readable.h"
#include "engine/ReadableLayout.h"
#include "engine/ReadableWork.h"

#include "LiteralTransform.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using platform::StringList;
using namespace std::string_literals;

StringList Readable(const std::string& page, std::int32_t width = 75)
{
    return engine::ReadableHtmlToText(page, width).ToList();
}

struct Case {
    std::string page;
    StringList want;
    std::int32_t width = 75;
};

template <std::size_t N>
void CheckAll(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Readable(c.page, c.width), c.want);
    }
}

// What a browser does not show is left out; the title comes first.
TEST(ReadableText, LeavesOutWhatABrowserDoesNotShow)
{
    const Case cases[] = {
        {"<html><head><title>T</title><style>p { color: red }</style><script>var x = 1;</script>"
         "<meta name=x content=y></head><body><p>A</p><!-- a comment --><template>t</template>"
         "<noscript>n</noscript><div hidden>h</div><p style=\"display: none\">s</p><p>B</p></body></html>",
         {"T", "", "A", "", "B"}},
        // Hidden elements take their children with them.
        {"<div hidden><p>x</p><p>y <b>z</b></p></div><p>visible</p>", {"visible"}},
        // A script that holds markup-like text ends only at its own end tag.
        {"<p>a</p><script>document.write('</p><p>no');</script><p>b</p>", {"a", "", "b"}},
        // Only the first title is shown.
        {"<title>One</title><p>x</p><title>Two</title>", {"One", "", "x"}},
        // Without a <body>, an element that has no place in the head starts
        // the body, whether the parser knows it or not.
        {"<title>T</title><article><p>x</p></article>", {"T", "", "x"}},
        {"<meta charset=utf-8><title>T</title><link rel=icon href=i.png><main>x <section>y</section></main>",
         {"T", "", "x", "y"}},
        {"<head><title>T</title><my-app>x</my-app></head><p>y</p>", {"T", "", "x", "", "y"}},
    };
    CheckAll(cases);
}

// Text after the end of the html element is kept, as browsers keep it,
// also in pages joined one after another.
TEST(ReadableText, KeepsTextAfterTheEndOfThePage)
{
    const Case cases[] = {
        {"<html><body><p>in</p></body></html>after", {"in", "", "after"}},
        {"<html><head><title>One</title></head><body><p>first</p></body></html>\n"
         "<!DOCTYPE html><html><head><title>Two</title><style>x{}</style></head>"
         "<body><p>second</p></BODY ></HTML>\n<p>third</p>",
         {"One", "", "first", "", "second", "", "third"}},
    };
    CheckAll(cases);
}

// A page of many pieces (the parser is given it piece by piece and lets go
// of what it has read) keeps every paragraph, in order, across joins.
TEST(ReadableText, KeepsEveryParagraphOfABigJoinedPage)
{
    std::string page;
    StringList want;
    for (int i = 0; i < 40000; ++i) {
        const std::string word = "w" + std::to_string(i);
        page += i % 1000 == 999 ? "<p>" + word + "</p></body></html>\n<html><body>"
                                : "<p class=\"x\">" + word + " &amp; <b>" + word + "</b></p>\n";
        if (!want.empty())
            want.emplace_back();
        want.push_back(i % 1000 == 999 ? word : word + " & " + word);
    }
    ASSERT_GT(page.size(), std::size_t{1} << 20);
    EXPECT_EQ(Readable(page), want);
}

// A page read block by block gives the lines of the page given whole,
// wherever the blocks end: in a character, an entity, a tag, the end tag of
// a script, or an end tag of the page that is left out.
TEST(ReadableText, BlocksGiveTheLinesOfTheWholePage)
{
    // Past the bytes that settle the charset, so that the rest is parsed
    // as it comes.
    const std::string head = "<html><head><meta charset=\"utf-8\"><title>T</title></head><body><p>" +
                             std::string(20000, 'x') + "</p>\n";
    const std::string bodies[] = {
        "<p>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 bad\xC3( and\xE2\x82</p>\n",
        "<script>var a = '<p>no</p>';</script><p>after &amp; &eacute; &#8212;</p>"
        "<style>p{}</style>\n<div style=\"display: none\">hid</div><h3>Last</h3><p>Nov</p>\n",
        "<p>one</p></body></html>\n<html><body><p>two</p></BODY ></HTML>\n<p>three</p><ul><li>i</li></ul>",
    };
    for (const std::string& body : bodies) {
        const std::string page = head + body;
        const StringList whole = Readable(page);
        for (std::size_t cut = head.size() - 8; cut < page.size(); ++cut) {
            engine::ReadablePage blocks(75);
            blocks.Add(std::string_view(page).substr(0, cut));
            blocks.Add(std::string_view(page).substr(cut, 3));
            if (cut + 3 < page.size())
                blocks.Add(std::string_view(page).substr(cut + 3));
            ASSERT_EQ(blocks.Finish().ToList(), whole) << "cut at " << cut << " of " << body;
        }
    }
    // A page whose charset takes all of its bytes to know is gathered.
    for (const std::string& page : {"<p>caf\xC3\xA9</p>"s, "<p>caf\xE9</p>"s, "\xEF\xBB\xBF<p>bom</p>"s}) {
        engine::ReadablePage blocks(75);
        for (std::size_t at = 0; at < page.size(); at += 2)
            blocks.Add(std::string_view(page).substr(at, 2), page.size());
        EXPECT_EQ(blocks.Finish().ToList(), Readable(page)) << page;
    }
}

std::string Repeated(std::string_view part, std::size_t times)
{
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(part);
    return out;
}

// Parts far longer than a piece given to the parser (a tag, a comment, a
// script, a run of text or a word over hundreds of kilobytes) are read
// whole, whether the page is parsed as its blocks come (it declares UTF-8)
// or converted whole, and in blocks of any size.
TEST(ReadableText, ReadsPartsLongerThanManyPieces)
{
    const std::size_t kPiece = 64 * 1024;
    // A comment whose "--" ends a piece and whose '>' begins the next.
    const std::string commentHead = "<p>a</p><!--";
    const std::string cutComment =
        commentHead + Repeated("x -- y ->", (kPiece - commentHead.size() - 2) / 9) + "<p>no</p>";
    const struct {
        std::string name;
        std::string body;
        StringList want;
        std::int32_t width = 75;
    } cases[] = {
        // A quoted value holding the other quote, '>' and '<'; the
        // attributes after it still count.
        {"attribute",
         "<p>before</p><p title=\"" + Repeated("it's <b> x>y ", 30000) + "\" hidden>secret</p><p>after</p>",
         {"before", "", "after"}},
        {"unquoted attribute", "<p title=" + Repeated("a'b\"c", 60000) + " hidden>secret</p><p>after</p>",
         {"after"}},
        {"comment", "<p>a</p><!--" + Repeated("x -- y -> <p>no</p> ", 20000) + "--><p>b</p>", {"a", "", "b"}},
        {"comment cut after its --", cutComment + std::string(kPiece - cutComment.size() % kPiece - 2, 'z') +
                                         "--><p>b</p>",
         {"a", "", "b"}},
        {"script", "<script>" + Repeated("if (a < b) s = '</b>' + \"<p>\";\n", 12000) + "</script><p>after</p>",
         {"after"}},
        // Long bodies are passed over up to their own end tag, in any case,
        // and from any character: here a Chinese one ends the first
        // thousand bytes.
        {"script with other end tags", "<script>" + Repeated("x = '</div></scripty>';", 300) + "</SCRIPT ><p>after</p>",
         {"after"}},
        {"style with a wide character", "<style>" + std::string(999, 'a') + "\xE6\xBC\xA2" + Repeated("p {} ", 500) +
                                            "</Style><p>after</p>",
         {"after"}},
        {"script left open", "<p>a</p><script>" + Repeated("var b = 1; ", 30000), {"a"}},
        {"text run", "<p>" + Repeated("abcd ", 60000) + "</p><p>end</p>",
         [] {
             StringList lines(4000, Repeated("abcd ", 15).substr(0, 74));
             lines.insert(lines.end(), {"", "end"});
             return lines;
         }(),
         74},
        {"text run with end tags of the page", "<p>" + Repeated("abcd </html>", 60000) + "</p>",
         StringList(4000, Repeated("abcd ", 15).substr(0, 74)), 74},
        {"preformatted", "<pre>" + Repeated("x = a &lt; b;\n", 30000) + "</pre>", StringList(30000, "x = a < b;")},
        {"word", "<ul><li>" + std::string(300000, 'x') + "</li></ul>",
         [] {
             StringList lines{"* " + std::string(73, 'x')};
             lines.insert(lines.end(), 3999, std::string(75, 'x'));
             lines.push_back(std::string(2, 'x'));
             return lines;
         }()},
        // An end tag of the page left open is left out up to its '>'.
        {"end tag", "<p>a</p></body " + Repeated("x", 300000) + "><p>b</p>", {"a", "", "b"}},
        {"end tag left open", "<p>a</p></html " + Repeated("x", 300000), {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string head : {"<html><head><title></title></head><body>",
                                       "<html><head><meta charset=\"utf-8\"></head><body>"}) {
            const std::string page = head + c.body;
            ASSERT_EQ(Readable(page, c.width), c.want) << head;
            for (const std::size_t block : {std::size_t{1000}, std::size_t{100001}}) {
                engine::ReadablePage blocks(c.width);
                for (std::size_t at = 0; at < page.size(); at += block)
                    blocks.Add(std::string_view(page).substr(at, block));
                ASSERT_EQ(blocks.Finish().ToList(), c.want) << head << " in blocks of " << block;
            }
        }
    }
}

// The parser's work (ReadableWork.h) grows in proportion to the page
// whatever its shape, read in pieces far smaller than the parts.
TEST(ReadableText, ParserWorkIsLinearInThePage)
{
    const engine::readable::ScopedParserPiece piece(1024);
    const std::string bodies[] = {
        "<p title=\"" + Repeated("it's <b> x>y ", 30000) + "\">t</p>",
        "<!--" + Repeated("x -- y -> <p>no</p> ", 20000) + "-->",
        "<script>" + Repeated("if (a < b) s = '</b>';\n", 16000) + "</script>",
        "<p>" + Repeated("abcd </html>", 30000) + "</p>",
        "<pre>" + Repeated("x = a &lt; b;\n", 30000) + "</pre>",
        "<p>a</p></body " + std::string(300000, 'x') + "><p>b</p>",
        Repeated("<div><span>x</span>", 20000),
    };
    for (const std::string& body : bodies) {
        for (const std::string head : {"", "<meta charset=utf-8>"}) {
            const std::string page = head + body;
            const std::uint64_t before = engine::readable::ParserWork();
            engine::ReadableHtmlToText(page, 75);
            EXPECT_LE(engine::readable::ParserWork() - before, 4 * page.size()) << head << body.substr(0, 40);
        }
    }
}

// Entities are decoded by the parser, named and numeric.
TEST(ReadableText, DecodesEntities)
{
    const Case cases[] = {
        {"<p>a &amp; b &lt;c&gt; &quot;q&quot; &#8212; &#x263A; &eacute;&hellip;</p>",
         {"a & b <c> \"q\" \xE2\x80\x94 \xE2\x98\xBA \xC3\xA9\xE2\x80\xA6"}},
        // A no-break space parts words like a blank.
        {"<p>a&nbsp;b &nbsp; c</p>", {"a b c"}},
        // A soft hyphen shows only where a browser breaks the word there:
        // the word stays whole, as it is searched for.
        {"<p>W\xC3\xA4h&shy;rend Mark\xC2\xADt</p><pre>Wein&shy;gut</pre>", {"W\xC3\xA4hrend Markt", "", "Weingut"}},
    };
    CheckAll(cases);
}

// Blocks end lines, paragraphs stand between blank lines, blanks collapse.
TEST(ReadableText, BlocksLinesAndParagraphs)
{
    const Case cases[] = {
        {"<h1>Head</h1><p>one</p><p>two</p><div>three</div><div>four</div>",
         {"Head", "", "one", "", "two", "", "three", "four"}},
        {"<p>  a \n\t b   <b>c</b>d </p>", {"a b cd"}},
        {"a<br>b<br><br>c<br><br><br>d", {"a", "b", "", "c", "", "d"}},
        {"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table><p>x</p>", {"a b", "c", "", "x"}},
        {"<p>a</p><hr><p>b</p>", {"a", "", "b"}},
        {"", {}},
        {"<p>   </p>", {}},
    };
    CheckAll(cases);
}

// List items begin with "* ", or with their number in an ordered list.
TEST(ReadableText, ListItems)
{
    const Case cases[] = {
        {"<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul><ol start=3><li>x<li>y</ol>",
         {"* a", "* b", "  * c", "", "3. x", "4. y"}},
        {"<p>before</p><ul><li><p>a</p></li><li><p>b</p><p>more</p></li></ul><p>after</p>",
         {"before", "", "* a", "* b", "", "more", "", "after"}},
        {"<ol><li>one</li><li>two</li></ol>", {"1. one", "2. two"}},
    };
    CheckAll(cases);
}

// Preformatted text keeps its lines and blanks.
TEST(ReadableText, PreformattedText)
{
    const Case cases[] = {
        {"<pre>\nline 1\n  indented   x\n\nend</pre><p>after</p>",
         {"line 1", "  indented   x", "", "end", "", "after"}},
        {"<pre>a\tb\r\nc</pre>", {"a       b", "c"}},
        // A line longer than the width breaks at its last blank that fits.
        {"<pre>  aaa bbb ccc</pre>", {"  aaa", "bbb ccc"}, 8},
        {"<pre>abcdefghij</pre>", {"abcd", "efgh", "ij"}, 4},
    };
    CheckAll(cases);
}

// Lines are filled word by word; only a word longer than the width is
// cut, between characters; CJK text breaks between its characters.
TEST(ReadableText, FillsLinesWordByWord)
{
    const Case cases[] = {
        {"<p>aaa bbb ccc ddddddddddddd e</p>", {"aaa bbb", "ccc", "dddddddddd", "ddd e"}, 10},
        {"<p>aaa <b>bbb</b>, ccc</p>", {"aaa", "bbb,", "ccc"}, 5},
        {"<p>\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 x</p>", {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", "x"}, 3},
        {"<p>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88</p>",
         {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE", "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"}, 4},
        {"<ul><li>aaaa bbbb</li></ul>", {"* aaaa", "bbbb"}, 7},
        // A long path is cut after a separator in the second half of the line.
        {"<p>/var/cache/apt/long_name-of-file.gz</p>", {"/var/cache/apt/", "long_name-of-file.gz"}, 20},
        // Words of many lines.
        {"<p>aa/bb/cc/dd/ee/ff-gg.hh/ii</p>", {"aa/", "bb/", "cc/", "dd/", "ee/", "ff-", "gg.", "hh/ii"}, 5},
        {"<ul><li>abcdefghijklmnop</li></ul>", {"* ab", "cdef", "ghij", "klmn", "op"}, 4},
        {"<p>one http://example.org/a/long/path?q=1&amp;r=2 two</p>",
         {"one", "http:/", "/examp", "le.org", "/a/lon", "g/path", "?q=1&", "r=2", "two"}, 6},
    };
    CheckAll(cases);
}

// A word is cut into lines the same way however its text comes: the lines
// of a long word are placed as it comes, not once it has ended.
TEST(ReadableLayout, CutsAWordTheSameWayInAnyPieces)
{
    const std::string word = "aa/bb/cc/dd/ee/ff-gg.hh/ii\xC3\xA9\xC3\xA9" + std::string(30, 'x') + "/y";
    const StringList want = {"x",   "aa/",   "bb/",   "cc/",   "dd/",   "ee/",   "ff-",   "gg.",  "hh/",
                             "ii\xC3\xA9\xC3\xA9x", "xxxxx", "xxxxx", "xxxxx", "xxxxx", "xxxxx", "xxxx/", "y"};
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        SCOPED_TRACE(piece);
        engine::readable::Layout layout(5);
        layout.Text("x ");
        std::size_t at = 0;
        while (at < word.size()) {
            std::size_t n = std::min(piece, word.size() - at);
            while (at + n < word.size() && (static_cast<unsigned char>(word[at + n]) & 0xC0) == 0x80)
                ++n; // whole characters, as the parser gives them
            layout.Text(std::string_view(word).substr(at, n));
            at += n;
        }
        EXPECT_EQ(layout.Finish().ToList(), want);
    }
}

// The charset: a byte-order mark, then the page's declaration, then UTF-8
// when the bytes are valid UTF-8, else what the detector finds.
TEST(ReadableText, FindsThePagesCharset)
{
    const std::string cyrillic1251 =
        "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xDD\xF2\xEE \xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC "
        "\xFF\xE7\xFB\xEA\xE5, \xEA\xEE\xF2\xEE\xF0\xFB\xE9 \xED\xE0\xEF\xE8\xF1\xE0\xED \xE2 \xEA\xEE\xE4\xE8\xF0\xEE\xE2\xEA\xE5 "
        "Windows-1251 \xE1\xE5\xE7 \xEE\xE1\xFA\xFF\xE2\xEB\xE5\xED\xE8\xFF.";
    struct {
        std::string page;
        std::string want;
    } cases[] = {
        {"\xEF\xBB\xBF<meta charset=windows-1251><p>x", "UTF-8"},
        {"\xFF\xFE<\0p\0>\0"s, "UTF-16LE"},
        {"<meta charset=\"windows-1251\"><p>\xD0\xB4", "windows-1251"},
        {"<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=KOI8-R'><p>x", "koi8-r"},
        {"<meta charset=iso-8859-1><p>x", "WINDOWS-1252"},
        {"<meta charset=gb2312><p>x", "GB18030"},
        {"<meta charset=no-such-charset><p>\xD0\xB4", "UTF-8"},
        {"<p>\xD0\xB4\xD0\xBE\xD0\xBC", "UTF-8"},
        {"<p>" + cyrillic1251, "windows-1251"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(engine::PageCharset(c.page), c.want);
    }
    EXPECT_EQ(Readable("<meta charset=windows-1251><p>\xCF\xF0\xE8\xE2\xE5\xF2"),
              StringList{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"});
    EXPECT_EQ(Readable("\xFF\xFE<\0p\0>\0\x34\x04"s), StringList{"\xD0\xB4"});
    EXPECT_EQ(Readable("<p>" + cyrillic1251).at(0).substr(0, 12), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
}

// Bytes that are not UTF-8 in a UTF-8 page become U+FFFD; the text is
// written in the active code page, '?' for what it cannot hold.
TEST(ReadableText, WritesValidTextInTheActiveCodePage)
{
    EXPECT_EQ(Readable("<meta charset=utf-8><p>a\xE4\xB8 b\xFF\0c"s), (StringList{"a\xEF\xBF\xBD\xEF\xBF\xBD b\xEF\xBF\xBD\xEF\xBF\xBD" "c"}));
    // A zero byte among long runs of ASCII, which are read eight bytes at a time.
    EXPECT_EQ(Readable("<meta charset=utf-8><p>abcdefghijklmno\0pqrstuvwxyz0123456789</p>"s),
              (StringList{"abcdefghijklmno\xEF\xBF\xBDpqrstuvwxyz0123456789"}));
    const platform::ScopedCodePage cp1251(platform::CodePage::Cp1251);
    EXPECT_EQ(Readable("<p>\xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5 &eacute;</p>"), (StringList{"\xCF\xF0\xE8 ? ?"}));
}

// Any page, however broken, gives valid UTF-8 lines no longer than the
// width unless they hold a single word, in the whole page and its article.
TEST(ReadableText, AnyPageGivesValidLinesWithinTheWidth)
{
    static const std::string kPieces[] = {
        "<p>", "</p>", "<li>", "<ul>", "</ul>", "<ol>", "<pre>", "</pre>", "<br>", "<table><tr><td>", "</td>",
        "<script>", "</script>", "<!--", "-->", "</html>", "<title>", "&amp;", "&#x1F600;", "&#0;", "&bogus;",
        "word", "longerwordthanthewidth", " ", "\n", "\t", "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE4\xB8",
        "\xFF", std::string(1, '\0'), "<", ">", "\"", "<div hidden>", "</div>",
    };
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 600; ++round) {
        std::string page;
        for (int i = round % 70; i > 0; --i)
            page += kPieces[pick(rng)];
        for (const std::int32_t width : {1, 3, 10, 75}) {
            for (const engine::PageScope scope : {engine::PageScope::WholePage, engine::PageScope::Article}) {
                SCOPED_TRACE("round " + std::to_string(round) + " width " + std::to_string(width) +
                             (scope == engine::PageScope::Article ? " article" : ""));
                for (const std::string& line : engine::ReadableHtmlToText(page, width, scope).ToList()) {
                    ASSERT_TRUE(literal::ValidUtf8(line)) << line;
                    const std::size_t chars = platform::CharacterCount(platform::CodePage::Utf8, line);
                    if (chars > static_cast<std::size_t>(width)) {
                        ASSERT_EQ(line.find(' '), std::string::npos) << line;
                    }
                }
            }
        }
    }
}

TEST(ReadableText, EscapesTheTextOfAPage)
{
    EXPECT_EQ(engine::EscapedText("if a<b and c>d && e  f\""), "if a&lt;b and c&gt;d &amp;&amp; e  f\"");
    EXPECT_EQ(engine::EscapedTextLines({"<b>", ""}), (StringList{"&lt;b&gt;", ""}));
}

} // namespace
