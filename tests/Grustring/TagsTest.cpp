#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "LiteralSteps.h"
#include "RandomText.h"

using namespace std::string_view_literals;

namespace {

struct Case {
    std::string_view in;
    std::string_view want;
};

void ExpectAll(std::string (*fn)(const std::string&), const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(testing::PrintToString(std::string(c->in)));
        EXPECT_EQ(fn(std::string(c->in)), std::string(c->want));
    }
}

template <std::size_t N>
void ExpectAll(std::string (*fn)(const std::string&), const Case (&cases)[N])
{
    ExpectAll(fn, cases, cases + N);
}

} // namespace

TEST(DeleteTag, RemovesEveryTag)
{
    const Case cases[] = {
        // A tag runs from a '<' to the first '>' after it, brackets included.
        {"a<b>c</b>d", "acd"},
        {"a<>b", "ab"},
        {"1 < 2 and 3 > 2", "1  2"},
        {"<!-- a > b -->", " b -->"},
        {"<p>", ""},
        // Nesting is not recognised: an inner '<' is part of the outer tag.
        {"x<a<b>c>y", "xc>y"},
        // A '>' with no '<' before it is ordinary text.
        {"a>b", "a>b"},
        {">>", ">>"},
        // A '<' with no '>' after it removes the rest of the text.
        {"a < b", "a "},
        {"a<b>c<d", "ac"},
        {"<", ""},
        // Zero bytes are ordinary bytes, inside and outside tags.
        {"a\0<\0>\0b"sv, "a\0\0b"sv},
        {"a\0<b"sv, "a\0"sv},
        // The empty text.
        {"", ""},
    };
    ExpectAll(Grustring::DeleteTag, cases);
}

TEST(CopyTag, KeepsOnlyTheTagsInOrder)
{
    const Case cases[] = {
        // The tags, joined with nothing between them.
        {"a<b>c</b>d", "<b></b>"},
        {"<>x<>", "<><>"},
        {"x<a<b>c>y", "<a<b>"},
        // No tag gives the empty text.
        {"text without a tag", ""},
        {"a>b", ""},
        {"", ""},
        // A '<' with no '>' after it: the rest of the text is a tag.
        {"x<i>y<z", "<i><z"},
        {"a<\0b"sv, "<\0b"sv},
    };
    ExpectAll(Grustring::CopyTag, cases);
}

TEST(DeleteBlank, RemovesByte32Only)
{
    const Case cases[] = {
        {" a b  c ", "abc"},
        {"   ", ""},
        {"", ""},
        // Tab, CR, LF, zero and the no-break byte 160 are not blanks.
        {"a\t\r\n\0\xa0"sv, "a\t\r\n\0\xa0"sv},
    };
    ExpectAll(Grustring::DeleteBlank, cases);
}

TEST(DelDoubBlank, CollapsesRunsOfBlanks)
{
    const Case cases[] = {
        // Every run of two or more blanks becomes one blank.
        {"  a   b ", " a b "},
        {"          ", " "},
        {"a  \0  b"sv, "a \0 b"sv},
        // Single blanks stay, also at the start and the end.
        {" a b ", " a b "},
        {" ", " "},
        {"", ""},
        // Only byte 32 counts: tabs and line ends are left alone.
        {"a\t\tb", "a\t\tb"},
        {"a \t b", "a \t b"},
    };
    ExpectAll(Grustring::DelDoubBlank, cases);
}

// The one-pass functions give the same text as the step-by-step removal
// that searches again from the start after every deletion.
TEST(TagsAndBlanks, MatchTheStepByStepRemovalOnRandomTexts)
{
    testtext::ForRandomTexts(20240601u, 20000, 40, [](const std::string& s) {
        SCOPED_TRACE(testing::PrintToString(s));
        ASSERT_EQ(Grustring::DeleteTag(s), literal::DeleteTag(s));
        ASSERT_EQ(Grustring::CopyTag(s), literal::CopyTag(s));
        ASSERT_EQ(Grustring::DeleteBlank(s), literal::DeleteBlank(s));
        ASSERT_EQ(Grustring::DelDoubBlank(s), literal::DelDoubBlank(s));
    });
}

// Long texts with many tags and blank runs, where restarting the search
// and the in-place deletions really move text around.
TEST(TagsAndBlanks, MatchTheStepByStepRemovalOnLongTexts)
{
    testtext::ForRandomTexts(7u, 40, 3000, [](const std::string& s) {
        SCOPED_TRACE(s.size());
        ASSERT_EQ(Grustring::DeleteTag(s), literal::DeleteTag(s));
        ASSERT_EQ(Grustring::CopyTag(s), literal::CopyTag(s));
        ASSERT_EQ(Grustring::DelDoubBlank(s), literal::DelDoubBlank(s));
    });
}
