// Article only: the main content of a page without the site around it,
// and the whole page where no article stands out.
#include "engine/Readable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::StringList;

StringList Article(const std::string& page, std::int32_t width = 75)
{
    return engine::ReadableHtmlToText(page, width, engine::PageScope::Article).ToList();
}

StringList Whole(const std::string& page, std::int32_t width = 75)
{
    return engine::ReadableHtmlToText(page, width).ToList();
}

const std::string kProse1 =
    "The council met on Tuesday, and after a long debate, it approved the new plan for the river banks, "
    "which had been delayed for years.";
const std::string kProse2 =
    "Residents, who had asked for the change since 2015, said they were pleased, although some of them "
    "worried about the cost, the noise and the time it would take.";
const std::string kProse3 =
    "Work starts in spring, the mayor said, and the first part, along the old harbour, should be open "
    "before the summer holidays.";

std::string NewsPage()
{
    return "<html><head><title>River plan approved</title></head><body>"
           "<header class=site-header><a href=/>The Daily</a><ul><li><a href=/a>News</a></li>"
           "<li><a href=/b>Sport</a></li></ul></header>"
           "<nav><a href=/c>Home</a> <a href=/d>Local</a></nav>"
           "<div class=cookie-notice>We use cookies to improve your experience on this site, "
           "please accept them.</div>"
           "<main><article><h1>River plan approved</h1>"
           "<div class=share-bar><a href=/s1>Share on Facebook</a> <a href=/s2>Tweet</a></div>"
           "<div class=article-body><p>" + kProse1 + "</p><figure><img src=x.jpg>"
           "<figcaption>Photo: A. Photographer</figcaption></figure><p>" + kProse2 + "</p>"
           "<p>" + kProse3 + "</p></div>"
           "<div class=tags><a href=/t1>council</a> <a href=/t2>river</a></div>"
           "<section class=related><h2>Related stories</h2><ul><li><a href=/r1>Bridge closed for repairs "
           "until next month</a></li><li><a href=/r2>New park opens in the east of the city</a></li></ul>"
           "</section></article>"
           "<section id=comments><h2>Comments</h2><div class=comment><p>I think this is a great idea, "
           "finally, after all these years of waiting, something happens.</p></div></section></main>"
           "<aside><h3>Most read</h3><p>Storm warning, rain, wind and snow expected for the weekend, "
           "says the weather service.</p></aside>"
           "<footer><p>Copyright 2026 The Daily, all rights reserved, imprint and privacy.</p></footer>"
           "</body></html>";
}

// The article keeps its title, headline and paragraphs; menus, share bars,
// credits, tags, related lists, comments, sidebars, notices and footers go.
TEST(ArticleText, KeepsTheArticleWithoutTheSiteAroundIt)
{
    const StringList lines = Article(NewsPage(), 1000);
    const StringList want = {"River plan approved", "", "River plan approved", "", kProse1, "", kProse2, "",
                             kProse3};
    EXPECT_EQ(lines, want);
    // The readable text of the whole page has all of it.
    const StringList whole = Whole(NewsPage(), 1000);
    std::string all;
    for (const std::string& line : whole)
        all += line + "\n";
    for (const char* part : {"Sport", "cookies", "Tweet", "Photo:", "Related stories", "great idea", "Storm",
                             "Copyright"})
        EXPECT_NE(all.find(part), std::string::npos) << part;
}

// A page that is all content keeps every line of its readable text, in the
// same layout: headings, lists with their numbers, preformatted text and
// tables come through as the readable mode lays them out.
TEST(ArticleText, APageThatIsAllContentKeepsItsReadableText)
{
    const std::string pages[] = {
        "<title>Manual</title><h1>Installing</h1><p>" + kProse1 + "</p><ol start=3><li>Unpack the "
        "archive, then</li><li>run <code>make</code>, and</li></ol><pre>  ./configure\n  make  install</pre>"
        "<p>" + kProse2 + "</p><table><tr><th>Name</th><th>Size</th></tr><tr><td>a.c</td><td>12</td></tr>"
        "</table><blockquote><p>" + kProse3 + "</p></blockquote>",
        // A manual page that ends in a table and definitions after its last
        // paragraph, under a site menu.
        "<title>curses</title><nav><a href=/>Home</a></nav><div class=body><h1>Codes</h1><p>" + kProse1 +
            "</p><table><tr><th>Code</th><th>Meaning</th></tr><tr><td>ACS_BLOCK</td><td>solid square block"
            "</td></tr><tr><td>ACS_BOARD</td><td>board of squares</td></tr><tr><td>ACS_BULLET</td>"
            "<td>bullet</td></tr></table><dl><dt>window.refresh()</dt><dd>Update the display at once.</dd>"
            "<dt>window.clear()</dt><dd>Like erase(), but also repaint the whole window.</dd></dl></div>",
        // A saved book page: text in a bare body, no paragraphs marked.
        "<html><body>Chapter one<br><br>" + kProse1 + " " + kProse2 + "<br>" + kProse3 + "</body></html>",
        // A short note.
        "<p>Back at five.</p>",
        "",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        for (const std::int32_t width : {20, 75}) {
            std::string withoutMenu = page;
            if (const auto nav = withoutMenu.find("<nav>"); nav != std::string::npos)
                withoutMenu.erase(nav, withoutMenu.find("</nav>") + 6 - nav);
            EXPECT_EQ(Article(page, width), Whole(withoutMenu, width));
        }
    }
}

// A page of links with no article (a table of contents, an index) keeps its
// text but for its navigation.
TEST(ArticleText, APageWithoutAnArticleKeepsAllButItsNavigation)
{
    std::string toc = "<title>Contents</title><nav class=topbar><a href=/>Home</a> <a href=/up>Up</a></nav>"
                      "<div class=body><h1>Contents</h1><ul>";
    for (int i = 1; i <= 30; ++i)
        toc += "<li><a href=c" + std::to_string(i) + ".html>Chapter " + std::to_string(i) + "</a></li>";
    toc += "</ul><p>Subscribe to our newsletter and never miss a chapter.</p></div>";
    const StringList lines = Article(toc);
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[0], "Contents");
    EXPECT_EQ(lines.back(), "* Chapter 30");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Home"), std::string::npos) << line;
        EXPECT_EQ(line.find("Subscribe"), std::string::npos) << line; // a notice goes here too
    }
}

// Pages whose boxes do not nest as an article's would: the article's first
// paragraph shares a row with a list of links, a box of its own stands
// beside the container, a "related" heading heads only links, and a class
// name holds a boilerplate word inside another ("apageroot", not "pager").
TEST(ArticleText, KeepsTheArticleOfAPageCutIntoBoxes)
{
    std::string links;
    for (int i = 1; i <= 12; ++i)
        links += "<li><a href=/r" + std::to_string(i) + ">Another story of the city, number " +
                 std::to_string(i) + "</a></li>";
    const std::string page =
        "<title>River plan</title><body><section class=apageroot><div class=row><div class=lead><p>" +
        kProse1 + "</p></div><ul>" + links + "</ul></div><div class=story><p>" + kProse2 +
        "</p><h3>Read more</h3><ul><li><a href=/m1>Bridge closed for repairs until next month</a></li>"
        "<li><a href=/m2>A new park opens</a></li></ul><p>" + kProse3 + "</p><p>" + kProse1 +
        "</p></div></section><div class=box><p>" + kProse2 + " " + kProse3 + "</p></div></body>";
    const StringList want = {"River plan", "", kProse1, "", kProse2, "", kProse3, "", kProse1, "",
                             kProse2 + " " + kProse3};
    EXPECT_EQ(Article(page, 1000), want);
}

// A page made by a documentation tool is all content: it keeps its text,
// its own table of contents in the sidebar and its footer; only its
// navigation bars go.
TEST(ArticleText, ADocumentationToolsPageLosesOnlyItsNavigationBars)
{
    std::string contents;
    for (int i = 1; i <= 12; ++i)
        contents += "<li><a href=#s" + std::to_string(i) + ">Section " + std::to_string(i) +
                    " of the reference, with its examples</a></li>";
    const std::string bar = "<div class=related role=navigation><a href=i.html>index</a> | <a href=n.html>"
                            "next</a> | <a href=p.html>previous</a></div>";
    const std::string page =
        "<head><title>fnmatch</title><meta name=generator content=\"Docutils 0.19\"></head><body>" + bar +
        "<div class=body><h1>fnmatch</h1><p>" + kProse1 + "</p><ul><li><a href=g.html>glob</a></li></ul>"
        "<pre>fnmatch('a.txt', '*.txt')</pre></div><div class=sphinxsidebar role=navigation><h3>Table of "
        "Contents</h3><ul>" + contents + "</ul></div>" + bar +
        "<div class=footer>Copyright 2001, the authors. <a href=l.html>License</a>. Made with a tool."
        "</div></body>";
    std::string withoutBars = page;
    for (std::size_t at; (at = withoutBars.find(bar)) != std::string::npos;)
        withoutBars.erase(at, bar.size());
    EXPECT_EQ(Article(page), Whole(withoutBars));
}

// The id of a document's section or table is named after its heading
// ("...-subscription-slot", "...-by-command-tag") and does not set it aside.
TEST(ArticleText, KeepsSectionsWhoseIdsNameBoilerplate)
{
    const std::string page =
        "<title>Subscription</title><div class=navheader><a href=p.html>Prev</a> <a href=n.html>Next</a></div>"
        "<div class=sect1 id=REPLICATION-SUBSCRIPTION><h2>Subscription</h2><p>" + kProse1 + "</p><p>" +
        kProse2 + "</p><div class=sect2 id=REPLICATION-SUBSCRIPTION-SLOT><h3>Slots</h3><p>" + kProse3 +
        "</p><div class=table id=EVENTS-BY-COMMAND-TAG><table><tr><td>ALTER TABLE, when the table is "
        "rewritten and its indexes are built again from the new rows of the table</td><td>X</td></tr></table></div></div>"
        "</div>";
    const StringList want = {"Subscription", "", "Subscription", "", kProse1, "", kProse2, "", "Slots", "",
                             kProse3, "",
                             "ALTER TABLE, when the table is rewritten and its indexes are built again from the "
                             "new rows of the table X"};
    EXPECT_EQ(Article(page, 1000), want);
}

// Lines of credit for a picture or a source go, and so does a heading over
// a list that is set aside; prose that only mentions photos stays, and so
// does a caption written in paragraphs (a gallery's text).
TEST(ArticleText, LeavesOutCreditsAndTheHeadingsOfWhatIsLeftOut)
{
    const std::string kept = "Photos of the flood, taken by residents on Sunday, show the water in the old town.";
    const std::string slide = "What you need: a bowler hat, a set of false lashes and an all-white outfit, and you can "
                              "dress as the antihero of a film from the seventies in ten minutes, with a walking stick "
                              "if you have one at hand.";
    const std::string longSource =
        "Source: the figures come from the river authority, which measured the level every hour, at four "
        "places along the banks, and published them on Monday, with a note on how they were taken, and why the two gauges of the "
        "harbour disagree by a hand's breadth.";
    const std::string page =
        "<title>Flood</title><body><article><p>" + kProse1 + "</p>"
        "<p><img src=g.png><br><em>(Credit: A. Photographer / The Daily)</em></p>"
        "<p>" + kProse2 + "</p><p>" + kept + "</p><figure><img src=s.png><figcaption><p>" + slide +
        "</p></figcaption></figure>"
        "<div class=imginline><img src=m.png><span>Abbildung: Vergleich der Pegel am Montag</span></div>"
        "<div>The old harbour on Monday. | \xC2\xA9 The Agency</div>"
        "<p>" + kProse3 + "</p><p>" + longSource + "</p><p>Cr\xC3\xA9" "dits photos : Bestimage</p>"
        "<h3>You may also like</h3><div class=related-items><ul><li><a href=/a>Bridge closed</a></li>"
        "<li><a href=/b>Park opens</a></li></ul></div></article></body>";
    const StringList want = {"Flood", "", kProse1, "", kProse2, "", kept, "", slide, "", kProse3, "", longSource};
    EXPECT_EQ(Article(page, 1000), want);
}

// Lists of other stories inside the article go by the words of their
// headings, in any case and language, with the links under them, and
// notices to the reader by theirs; the article's text after such a list
// stays, and so do lines that only share a word with a notice.
TEST(ArticleText, LeavesOutRelatedListsAndNoticesByTheirWords)
{
    const std::string signUp = "At the shop you can still sign up for notifications on when the cards are back.";
    const std::string river = "Follow the river path to the old mill, then turn left at the bridge.";
    const std::string page =
        "<title>River</title><body><article><p>" + kProse1 + "</p>"
        "<h4>Related</h4><ul><li><a href=/a>Bridge closed for repairs</a></li><li><a href=/b>Park opens"
        "</a></li></ul><p>" + kProse2 + "</p>"
        "<p>Czytaj te\xC5\xBC: <a href=/c>Wy\xC5\x9B" "cig zbroje\xC5\x84 ruszy\xC5\x82 z kopyta</a></p>"
        "<p>Subscribe now to our print edition for the full story.</p><p>" + signUp + "</p><p>" + river +
        "</p><p>Follow The Daily on Twitter and Instagram @daily.</p>"
        "<p>" + kProse3 + "</p><p><strong>Schon gelesen?</strong></p><blockquote><p><a href=/d>Luftwaffe "
        "l\xC3\xA4sst Piloten in Italien ausbilden</a></p></blockquote>"
        "<h2>\xC3\x84HNLICHE ARTIKEL:</h2><ul><li><a href=/e>Storm warning for the weekend</a></li></ul>"
        "</article></body>";
    const StringList want = {"River", "", kProse1, "", kProse2, "", signUp, "", river, "", kProse3};
    EXPECT_EQ(Article(page, 1000), want);
}

// Ruby readings (rt) stand above their word on the page: the article's
// line has the word once, while the readable text keeps them as it always has.
TEST(ArticleText, LeavesOutTheReadingsOfRuby)
{
    const std::string prose = "<ruby>子<rp>(</rp><rt>こ</rt><rp>)</rp></ruby>どもへの<ruby>虐待<rt>ぎゃくたい</rt>"
                              "</ruby>をなくすための法律ができて、親が子どもを教育するために、体罰を禁止することになりました。";
    const std::string page = "<title>法律</title><article><p>" + prose + "</p><p>" + kProse1 + "</p></article>";
    const StringList want = {"法律", "",
                             "子どもへの虐待をなくすための法律ができて、親が子どもを教育するために、体罰を禁止することになりました。",
                             "", kProse1};
    EXPECT_EQ(Article(page, 1000), want);
    EXPECT_EQ(Whole(page, 1000)[2].find("子こどもへの虐待ぎゃくたいを"), 0U);
}

// A page far heavier in markup than in bytes (every word an element) is
// laid out whole, as the readable text is, rather than kept at many times
// its size: the menu that an article would leave out is there.
TEST(ArticleText, APageOfMarkupMostlyIsLaidOutWhole)
{
    std::string page = "<title>Index</title><nav><a href=/>Home menu</a></nav><div>";
    for (int i = 0; i < 150000; ++i)
        page += "<i>w</i> ";
    page += "</div>";
    const StringList lines = Article(page);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[2], "Home menu");
    EXPECT_EQ(lines, Whole(page));
}

// The article of a page read in blocks, as a run reads it, is the article
// of the page given whole, in UTF-8 and in a charset detected from all of it.
TEST(ArticleText, BlocksGiveTheArticleOfTheWholePage)
{
    std::string page = NewsPage();
    page.insert(page.find("<p>"), std::string(200000, ' '));
    for (const std::string& charset : {std::string("<meta charset=utf-8>"), std::string()}) {
        const std::string bytes = charset + page;
        engine::ReadablePage reader(75, engine::PageScope::Article);
        for (std::size_t at = 0; at < bytes.size(); at += 1000)
            reader.Add(std::string_view(bytes).substr(at, 1000));
        EXPECT_EQ(reader.Finish().ToList(), Article(bytes));
        EXPECT_EQ(Article(bytes), Article(NewsPage()));
    }
}

} // namespace
