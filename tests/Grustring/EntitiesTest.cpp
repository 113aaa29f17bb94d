#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "LiteralSteps.h"
#include "RandomText.h"

using namespace std::string_view_literals;

namespace {

struct Case {
    std::string_view in;
    std::string_view want;
};

} // namespace

TEST(EntityTables, PairEachEntityWithItsCharacter)
{
    const std::string_view entities[] = {"&nbsp;", "&amp;", "&lt;", "&gt;", "&quot;"};
    const std::string_view characters[] = {" ", "&", "<", ">", "\""};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(Grustring::HSym[k], entities[k]) << k;
        EXPECT_EQ(Grustring::TSym[k], characters[k]) << k;
    }
}

TEST(ChangeHSym, TurnsEntitiesIntoCharacters)
{
    const Case cases[] = {
        // Each of the five entities, with the text around it kept.
        {"a&nbsp;b", "a b"},
        {"x &amp; y", "x & y"},
        {"1&lt;2&gt;0", "1<2>0"},
        {"say &quot;hi&quot;", "say \"hi\""},
        {"&lt;&lt;&gt;&gt;", "<<>>"},
        {"\0&lt;\0"sv, "\0<\0"sv},
        // Exact and case-sensitive; numeric references are not handled.
        {"&NBSP;&Amp;&LT;&#60;", "&NBSP;&Amp;&LT;&#60;"},
        {"&lt &amp", "&lt &amp"},
        // "&amp;" is undone before "&lt;", "&gt;" and "&quot;" are looked
        // for, so an escaped one of those is undone twice ...
        {"&amp;lt;", "<"},
        {"&amp;gt;&amp;quot;", ">\""},
        {"&amp;&amp;lt;", "&<"},
        // ... while an escaped "&nbsp;" or "&amp;" is undone once.
        {"&amp;nbsp;", "&nbsp;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;amp;lt;", "&amp;lt;"},
        // What a replacement leaves is not searched again in the same step.
        {"&nb&nbsp;sp;", "&nb sp;"},
        {"&am&amp;p;", "&am&p;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(Grustring::ChangeHSym(std::string(c.in)), std::string(c.want));
    }
}

TEST(ChangeTSym, TurnsMarkupCharactersAndBlankPairsIntoEntities)
{
    const Case cases[] = {
        // '&', '<' and '>' become entities; the double quote stays.
        {"a<b & c>d", "a&lt;b &amp; c&gt;d"},
        {"\"q\"", "\"q\""},
        // An entity already in the text is escaped.
        {"&nbsp;", "&amp;nbsp;"},
        // Pairs of blanks, taken from the left, become a blank and "&nbsp;".
        {"word  word", "word &nbsp;word"},
        {"   ", " &nbsp; "},
        {"    ", " &nbsp; &nbsp;"},
        {" a ", " a "},
        // Tabs, line ends and zero bytes are left alone.
        {"\t\r\n\0"sv, "\t\r\n\0"sv},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(Grustring::ChangeTSym(std::string(c.in)), std::string(c.want));
    }
}

// The one-pass functions give the same text as the replace-all steps run
// one after another.
TEST(Entities, MatchTheStepByStepReplacementOnRandomTexts)
{
    testtext::ForRandomTexts(314159u, 20000, 40, [](const std::string& s) {
        SCOPED_TRACE(testing::PrintToString(s));
        ASSERT_EQ(Grustring::ChangeHSym(s), literal::ChangeHSym(s));
        ASSERT_EQ(Grustring::ChangeTSym(s), literal::ChangeTSym(s));
    });
}

// Texts made almost only of entity pieces, where the steps interact most.
TEST(Entities, MatchTheStepByStepReplacementOnEntitySoup)
{
    const std::vector<std::string_view> pieces = {
        "&", "&amp;", "amp;", "&nbsp;", "nbsp;", "&nb", "sp;", "&lt;", "lt;",
        "&gt;", "gt;", "&quot;", "quot;", "q", ";", " ", "  ", "<", ">",
    };
    testtext::ForRandomTexts(2718u, 20000, 12, [](const std::string& s) {
        SCOPED_TRACE(testing::PrintToString(s));
        ASSERT_EQ(Grustring::ChangeHSym(s), literal::ChangeHSym(s));
        ASSERT_EQ(Grustring::ChangeTSym(s), literal::ChangeTSym(s));
    }, pieces);
}

// Without an '&' in the text, ChangeHSym undoes ChangeTSym. With one it
// may not: "&lt;" is escaped once but undone twice.
TEST(Entities, ChangeHSymUndoesChangeTSymForTextsWithoutAmpersand)
{
    testtext::ForRandomTexts(1618u, 5000, 40, [](std::string s) {
        std::erase(s, '&');
        SCOPED_TRACE(testing::PrintToString(s));
        ASSERT_EQ(Grustring::ChangeHSym(Grustring::ChangeTSym(s)), s);
    });
    EXPECT_EQ(Grustring::ChangeHSym(Grustring::ChangeTSym("&lt;")), "<");
}
