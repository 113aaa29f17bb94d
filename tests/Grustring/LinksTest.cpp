#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Grustring/LinkParts.h"
#include "LiteralSteps.h"
#include "RandomText.h"
#include "platform/CodePage.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Grustring::StringList;

// ---------------------------------------------------------------------------
// Word-for-word versions of the extraction loops: every search starts again
// at the beginning of the text after each deletion. Slow, for comparison.
// ---------------------------------------------------------------------------
namespace literal_links {

std::string DeleteEvery(std::string s, std::string_view phrase)
{
    for (std::size_t p; (p = s.find(phrase)) != std::string::npos;)
        s.erase(p, phrase.size());
    return s;
}

std::string DeleteQuotes(std::string s)
{
    for (std::size_t p; (p = s.find('"')) != std::string::npos;)
        s.erase(p, 1);
    return s;
}

std::string DeleteArbits(std::string s)
{
    for (const Grustring::ShortString& phrase : Grustring::Arbits)
        s = DeleteEvery(s, phrase.view());
    return s;
}

// The '>' that ends the entry at `p`, or the end of the text for an
// unclosed last tag.
std::size_t EntryEnd(const std::string& s, std::size_t p)
{
    const std::size_t g = s.find('>', p + 1);
    return g == std::string::npos ? s.size() : g;
}

StringList CutEntries(std::string s, std::string_view opener)
{
    StringList out;
    for (std::size_t p; (p = s.find(opener)) != std::string::npos;) {
        const std::size_t g = EntryEnd(s, p);
        out.push_back(s.substr(p + opener.size(), g - p - opener.size()));
        s.erase(p, g - p + 1);
    }
    return out;
}

StringList GetHtmlMail(const std::string& html)
{
    std::string s = platform::LowerCase(literal::CopyTag(html));
    s = literal::DeleteSpam(s);
    s = DeleteQuotes(s);
    s = DeleteArbits(s);
    s = literal::DeleteBlank(s);
    return CutEntries(s, "<ahref=mailto:");
}

StringList GetHtmllink(const std::string& html)
{
    std::string s = literal::DeleteSpam(literal::CopyTag(html));
    s = DeleteQuotes(s);
    s = platform::LowerCase(s);
    s = DeleteArbits(s);
    s = literal::DelDoubBlank(s);
    StringList out;
    for (std::size_t p; (p = s.find("<a href=")) != std::string::npos;) {
        const std::size_t g = EntryEnd(s, p);
        const std::size_t first = p + 8;
        if (first < s.size() && "@&?\\#+"sv.find(s[first]) != std::string_view::npos) {
            s.erase(p, g - p + 1);
            continue;
        }
        std::string t = s.substr(first, g - first);
        while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32)
            t.erase(0, 1);
        while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32)
            t.pop_back();
        t = t.substr(0, t.find_first_of("# "));
        if (t.substr(0, 11) != "javascript:" && t.substr(0, 7) != "mailto:")
            out.push_back(t);
        s.erase(p, g - p + 1);
    }
    return out;
}

bool IsAddressChar(char c)
{
    return "-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"sv.find(c) !=
           std::string_view::npos;
}

// Positions P, F and E count from 1, as in the description of the steps.
StringList StrToMail(std::string s)
{
    StringList out;
    for (std::size_t at; (at = s.find('@')) != std::string::npos; s.erase(at, 1)) {
        const std::size_t P = at + 1;
        std::size_t F = P > 1 ? P - 1 : 1;
        while (IsAddressChar(s[F - 1]) && F > 1)
            --F;
        if (!IsAddressChar(s[F - 1]))
            ++F;
        std::string t = s.substr(F - 1, 255);
        std::size_t E = t.find('@');
        if (E == std::string::npos)
            continue;
        ++E;
        while (IsAddressChar(t[E - 1]) && E < t.size())
            ++E;
        if (!IsAddressChar(t[E - 1]))
            --E;
        t.resize(E);
        const std::size_t firstAt = t.find('@');
        const std::string local = t.substr(0, firstAt);
        const std::string domain = t.substr(firstAt + 1);
        bool dot = false;
        for (std::size_t k = firstAt + 1; k + 1 <= t.size() - 1; ++k)
            dot = dot || t[k] == '.';
        if (!local.empty() && !domain.empty() && dot)
            out.push_back(t);
    }
    return out;
}

} // namespace literal_links

// Pieces for random pages: tag brackets, the openers and their fragments,
// the attribute phrases and their fragments, quotes, blanks, control bytes,
// address characters and letters outside ASCII.
const std::vector<std::string_view>& LinkPieces()
{
    static const std::string longRun(100, 'k');
    static const std::vector<std::string_view> pieces = {
        "<", ">", " ", "  ", "\t", "\r", "\n", "\r\n", "\0"sv, "\"", "=",
        "<a href=", "<a ", "a", "A", "href=", "HREF=", "<ahref=mailto:", "<ahref=", "mailto:",
        "MailTo:", "mail", "to:", "javascript:",
        "target=_blank", "target=", "tar", "get=", "_blank", "_", "_top", "top", "blank",
        "class=top", "class=", "cla", "ss=", "_copyright", "submenu",
        "class=class=toptop", "target=_totarget=_topp",
        "@", ".", "/", "http://", "www.", "../", "#", "?", "&", "+", "\\", "-", "7",
        "b", "x", "Z", "\xC0", "\xE0", "\xFF", longRun,
    };
    return pieces;
}

// ---------------------------------------------------------------------------
// The linear scans against the word-for-word steps.
// ---------------------------------------------------------------------------

// Pieces that make joins likely: a word, every split of it into a head and a
// tail, each head and tail around one or two `inner` stretches (what one
// deletion removes), a '>' and a few other bytes.
struct Fragments {
    Fragments(std::string_view word, std::string_view inner)
    {
        store = {std::string(word), ">", ">>", "x", " ", "\0"s};
        for (std::size_t k = 1; k < word.size(); ++k) {
            const std::string head(word.substr(0, k));
            const std::string tail(word.substr(k));
            store.insert(store.end(), {head, tail, head + std::string(inner) + tail,
                                       head + head + std::string(inner) + tail + tail});
        }
        pieces.assign(store.begin(), store.end());
    }
    std::vector<std::string> store;
    std::vector<std::string_view> pieces;
};

// Deleting a phrase can join its neighbours into the phrase again; that one
// goes too.
TEST(DeleteEvery, DeletesOccurrencesFormedByEarlierDeletions)
{
    const struct {
        std::string in;
        std::string phrase;
        std::string want;
    } cases[] = {
        {"class=class=toptop", "class=top", ""},
        {"xtarget=_btarget=_blanklanky", "target=_blank", "xy"},
        {"aaa", "aa", "a"},
        {"abababa", "aba", "b"},
        {"a\r\0\rb"s, "\r", "a\0b"s},
        {"", "\n", ""},
        {"text", "", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::detail::DeleteEvery(c.in, c.phrase), c.want);
    }
}

TEST(DeleteEvery, MatchesRepeatedFirstOccurrenceDeletion)
{
    std::vector<std::string> phrases = {"aa", "aba", "\0"s};
    for (const Grustring::ShortString& p : Grustring::Arbits)
        phrases.push_back(p.str());
    for (const std::string& phrase : phrases) {
        const Fragments fragments(phrase, phrase);
        testtext::ForRandomTexts(101, 400, 30, [&](const std::string& text) {
            ASSERT_EQ(Grustring::detail::DeleteEvery(text, phrase),
                      literal_links::DeleteEvery(text, phrase))
                << testing::PrintToString(text) << " phrase " << testing::PrintToString(phrase);
        }, fragments.pieces);
    }
}

// Each entry runs from its opener to the first '>' after it; deleting it
// can join the text around it into a new opener.
TEST(CutEntries, TakesEntriesInTheOrderOfDeletion)
{
    const struct {
        std::string in;
        StringList want;
    } cases[] = {
        {"<a <a href=x>href=y>", {"x", "y"}},
        {"<a href=<a href=x>", {"<a href=x"}},
        {"a>b<a href=c>d>", {"c"}},
        {"<a href=>", {""}},
        // An unclosed last tag runs to the end of the text.
        {"<a href=x", {"x"}},
        {"<a href=", {""}},
        {"<a href=x><a href=y z", {"x", "y z"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::detail::CutEntries(c.in, "<a href="), c.want);
    }
}

TEST(CutEntries, MatchesTheWordForWordLoop)
{
    for (const std::string_view opener : {"<a href="sv, "<ahref=mailto:"sv, "<a"sv}) {
        const Fragments fragments(opener, std::string(opener) + "x>");
        testtext::ForRandomTexts(202, 1500, 30, [&](const std::string& text) {
            ASSERT_EQ(Grustring::detail::CutEntries(text, opener),
                      literal_links::CutEntries(text, opener))
                << testing::PrintToString(text) << " opener " << opener;
        }, fragments.pieces);
    }
}

TEST(Extractors, MatchTheWordForWordSteps)
{
    const auto compare = [](const std::string& text) {
        ASSERT_EQ(Grustring::GetHtmlMail(text), literal_links::GetHtmlMail(text))
            << testing::PrintToString(text);
        ASSERT_EQ(Grustring::GetHtmllink(text), literal_links::GetHtmllink(text))
            << testing::PrintToString(text);
        ASSERT_EQ(Grustring::StrToMail(text), literal_links::StrToMail(text))
            << testing::PrintToString(text);
    };
    testtext::ForRandomTexts(303, 3000, 60, compare, LinkPieces());
    // Cyrillic capitals are lower-cased too under Windows-1251.
    const platform::ScopedCodePage cp1251(platform::CodePage::Cp1251);
    testtext::ForRandomTexts(304, 1000, 60, compare, LinkPieces());
}

// Long runs of address characters reach the 255-character limit of a
// candidate address.
TEST(StrToMail, MatchesTheWordForWordStepsOnLongRuns)
{
    static const std::string run100(100, 'q');
    static const std::string run50(50, 'w');
    const std::vector<std::string_view> pieces = {run100, run50, "@", "@", ".", ".x", " ", "\0"sv,
                                                  "-", "_", "a", "\xE9", "<", "@@"};
    testtext::ForRandomTexts(404, 2000, 30, [](const std::string& text) {
        ASSERT_EQ(Grustring::StrToMail(text), literal_links::StrToMail(text))
            << testing::PrintToString(text);
    }, pieces);
}

// ---------------------------------------------------------------------------
// GetHtmlMail
// ---------------------------------------------------------------------------

TEST(GetHtmlMail, TakesTheTargetsOfMailtoAnchors)
{
    const struct {
        std::string in;
        StringList want;
    } cases[] = {
        // Targets come lower-cased, without quotes and blanks, in page order.
        {R"(<a href="MailTo:Info@Example.com" target=_blank>Write</a>)", {"info@example.com"}},
        {R"(<A HREF = " mailto:x@y.z ">)", {"x@y.z"}},
        {"<a href=mailto:one@x.y>1</a> and <a href=mailto:two@x.y>2</a>", {"one@x.y", "two@x.y"}},
        {"<a href=mai\r\nlto:a@b.c\t>", {"a@b.c"}},
        {"<a\thref=mailto:a@b.c>", {"a@b.c"}},
        {"<a href=mailto:>", {""}},
        // Everything up to the end of the tag belongs to the target.
        {"<a href=mailto:a@b.c title=x>", {"a@b.ctitle=x"}},
        {"<a href=mailto:a@b.c?Subject=Hi>", {"a@b.c?subject=hi"}},
        // Listed attribute phrases go, also one formed by deleting another;
        // a phrase formed by deleting a later entry of the list stays.
        {R"(<a class="TOP" href=mailto:a@b.c target=_self>)", {"a@b.c"}},
        {"<a href=mailto:a@b.c target=_totarget=_topp>", {"a@b.c"}},
        {"<a href=mailto:a@b.c target=_nclass=topew>", {"a@b.ctarget=_new"}},
        // An unclosed last tag runs to the end of the text.
        {"<a href=mailto:a@b.c", {"a@b.c"}},
        // Text outside tags and other anchors give nothing.
        {"mailto:a@b.c", {}},
        {"<a href=http://x.y>mailto:a@b.c</a>", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::GetHtmlMail(c.in), c.want);
    }
}

TEST(GetHtmlMail, LowerCasesWithTheActiveCodePage)
{
    const std::string page = "<a href=mailto:\xC8\xE2\xE0\xED@B.c>";
    EXPECT_EQ(Grustring::GetHtmlMail(page), (StringList{"\xC8\xE2\xE0\xED@b.c"}));
    const platform::ScopedCodePage cp1251(platform::CodePage::Cp1251);
    EXPECT_EQ(Grustring::GetHtmlMail(page), (StringList{"\xE8\xE2\xE0\xED@b.c"}));
}

// ---------------------------------------------------------------------------
// GetHtmllink
// ---------------------------------------------------------------------------

TEST(GetHtmllink, TakesTheTargetsOfAnchors)
{
    const struct {
        std::string in;
        StringList want;
    } cases[] = {
        // The target up to a '#' or blank, lower-cased, in page order.
        {"<a href=page.html#top>", {"page.html"}},
        {"<a href=Doc.html title=Doc>", {"doc.html"}},
        {R"(<A HREF="http://www.Example.com/">x</A><a href=../b.htm>)",
         {"http://www.example.com/", "../b.htm"}},
        {"<a href=pa\r\nge.html>", {"page.html"}},
        // Listed attribute phrases before the target go, and the blank runs
        // they leave collapse.
        {R"(<a target="_Blank" href=x>)", {"x"}},
        {"<a  class=top  href=x>", {"x"}},
        // Blanks and the characters 0..32 around the target are trimmed; an
        // empty target is an empty entry.
        {"<a href= page.html >", {"page.html"}},
        {"<a href=>", {""}},
        {"<a href= #top>", {""}},
        // Targets starting with @ & ? \ # + are skipped, so are scripts and mail.
        {"<a href=#top><a href=?q=1><a href=@x><a href=&x><a href=\\x><a href=+x>", {}},
        {R"x(<a href="JavaScript:go()">)x", {}},
        {"<a href=mailto:a@b.c>", {}},
        {"<a href= javascript:go()>", {}},
        // Only the exact opener counts: another attribute first, or a tab
        // (removed, not made a blank), hides the target.
        {"<a class=x href=y.html>", {}},
        {"<a\thref=y.html>", {}},
        // An unclosed last tag runs to the end of the text.
        {"<a href=x.html", {"x.html"}},
        {"<a href=", {""}},
        {"page.html", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::GetHtmllink(c.in), c.want);
    }
}

// ---------------------------------------------------------------------------
// StrToMail
// ---------------------------------------------------------------------------

TEST(StrToMail, FindsAddressesInRunningText)
{
    const std::string local254(254, 'x');
    const struct {
        std::string in;
        StringList want;
    } cases[] = {
        // A run of address characters around an '@', with a '.' after the '@'
        // that is not the last character.
        {"write to a.b@c.d today", {"a.b@c.d"}},
        {"<Ivan.Petrov_1-x@mail.example.ru>,", {"Ivan.Petrov_1-x@mail.example.ru"}},
        {"a@b.c and d@e.f", {"a@b.c", "d@e.f"}},
        {"a@b.c.", {"a@b.c."}},
        {"a@.b", {"a@.b"}},
        {"a@b", {}},
        {"a@b.", {}},
        {"@b.c", {}},
        {"x @b.c", {}},
        {"no address", {}},
        {"", {}},
        // Letters outside ASCII and zero bytes end a run.
        {"\xE0" "a@b.c", {"a@b.c"}},
        {"a\0@b.c"s, {}},
        {"a@b\0.c"s, {}},
        // Each '@' is deleted once looked at, so the rest of an address is
        // found again.
        {"a@b.c@d.e", {"a@b.c@d.e", "ab.c@d.e"}},
        {"a@@b.c", {"a@@b.c", "a@b.c"}},
        // A candidate holds at most 255 characters from the start of its run.
        {std::string(250, 'x') + "@b.cd", {std::string(250, 'x') + "@b.cd"}},
        {std::string(251, 'x') + "@b.cd", {std::string(251, 'x') + "@b.c"}},
        {local254 + "@b.c", {}},
        {std::string(255, 'x') + "@b.c", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::StrToMail(c.in), c.want);
    }
}

// ---------------------------------------------------------------------------
// Address pieces
// ---------------------------------------------------------------------------

TEST(DelHttp, RemovesOnlyALeadingHttpInSmallLetters)
{
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        {"http://x", "x"},
        {"http://", ""},
        {"http://http://x", "http://x"},
        {"HTTP://x", "HTTP://x"},
        {"https://x", "https://x"},
        {"http:/", "http:/"},
        {"xhttp://", "xhttp://"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::DelHttp(c.in), c.want);
    }
}

TEST(CopyServer, TakesTheServerPart)
{
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        // After "http://" or a leading "www.", up to the first '/'.
        {"http://www.example.com/dir/page.html", "www.example.com"},
        {"www.example.com", "www.example.com"},
        {"http://localhost/x", "localhost"},
        {"http:///x", ""},
        {"", ""},
        // Otherwise only a first segment with two dots is a server.
        {"mail.example.com/x", "mail.example.com"},
        {"WWW.example.com", "WWW.example.com"},
        {"dir/page.html", "0"},
        {"example.com", "0"},
        {"HTTP://www.example.com/", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::CopyServer(c.in), c.want);
    }
}

TEST(CompareLink, TellsWhetherTwoLinksShareAServer)
{
    const struct {
        std::string first;
        std::string second;
        std::uint8_t want;
    } cases[] = {
        // A first link starting with '/' is a path on the current server.
        {"/x", "http://example.com", 3},
        {"/", "", 3},
        {"x.com", "/x", 1},
        // Servers compared up to the first '/', 'a'..'z' folded.
        {"http://www.example.com/a", "www.example.com/b", 0},
        {"http://a.com/x", "http://A.COM/y", 0},
        {"a.com/x", "A.com/y", 0},
        {"example.com", "example.org", 1},
        {"\xC0.ru", "\xE0.ru", 1},
        // A leading "www." in small letters is ignored.
        {"http://example.com", "www.example.com", 0},
        {"http://www.a.com/x", "http://a.com", 0},
        {"www.a.com", "a.com", 0},
        // Capital "WWW." is only equal while both still carry a prefix.
        {"http://WWW.example.com", "http://www.example.com", 0},
        {"WWW.example.com", "www.example.com", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " | " + c.second);
        EXPECT_EQ(Grustring::CompareLink(c.first, c.second), c.want);
    }
}

TEST(GetExtLink, TakesTheFileExtension)
{
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        // The extension without its dot, up to '#', '?' or '/', as written.
        {"http://example.com/page.php?id=1", "php"},
        {"Page.HTML", "HTML"},
        {"page.html#top", "html"},
        {"dir.d/file", "d"},
        {"a." + std::string(300, 'x'), std::string(254, 'x')},
        // A zone at the end names a server, not a file.
        {"http://example.com", "0"},
        {"http://example.com/", "0"},
        {"http://example.de/dir", "0"},
        {"x.Museum", "0"},
        // No extension, or an empty one.
        {"file", "0"},
        {"a.", "0"},
        {"a.?x", "0"},
        {"c:\\dir.x\\file", "0"},
        {"x.y:80", "0"},
        {"", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::GetExtLink(c.in).str(), c.want);
    }
}

TEST(ExtractPath, TakesTheFolderPart)
{
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        // A last segment with a dot is a file name and goes.
        {"http://example.com/dir/page.html", "http://example.com/dir/"},
        {"a.b/c.d", "a.b/"},
        {"http://example.com", "http://"},
        // Otherwise the last segment is a folder and stays.
        {"http://example.com/dir", "http://example.com/dir/"},
        {"http://example.com/dir/", "http://example.com/dir/"},
        {"a/b.c/d", "a/b.c/d/"},
        {"a//", "a//"},
        // Without any '/' the whole address is the folder.
        {"page.html", "page.html/"},
        {"/", "/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Grustring::ExtractPath(c.in), c.want);
    }
}

TEST(ConcatLink, ResolvesALinkAgainstItsPage)
{
    const std::string base = "http://example.com/dir/page.html";
    const struct {
        std::string base;
        std::string link;
        std::string want;
    } cases[] = {
        // Relative links go into the folder of the page, even from '/'.
        {base, "other.html", "http://example.com/dir/other.html"},
        {base, "/img/a.gif", "http://example.com/dir/img/a.gif"},
        {base, "./a.html", "http://example.com/dir/./a.html"},
        {base, "", "http://example.com/dir/"},
        {base, "https://x.com/a", "http://example.com/dir/https://x.com/a"},
        {"http://example.com/dir/", "a.html", "http://example.com/dir/a.html"},
        // Each "../" climbs one folder, past the server if need be.
        {base, "../up.html", "http://example.com/up.html"},
        {base, "../../up.html", "http://up.html"},
        {base, "../../../../up.html", "http:/up.html"},
        {"page.html", "../a", "page.html/a"},
        // Absolute links, server names, and the page itself stay as they are.
        {base, "http://other.org/x", "http://other.org/x"},
        {base, "www.example.org", "www.example.org"},
        {base, "example.org/x.html", "example.org/x.html"},
        {base, "X.RU", "X.RU"},
        {base, base, base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(Grustring::ConcatLink(c.base, c.link), c.want);
    }
}

} // namespace
