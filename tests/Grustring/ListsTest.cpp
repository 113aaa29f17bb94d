#include "Grustring/Grustring.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

using Grustring::StringList;

namespace {

// The clean-up loops as they are written down: after a deletion the line
// that moved into the freed place is tested next. Slow on purpose; the
// library's one-pass versions must leave the same lists.
namespace slow {

void DeleteCopy(StringList& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size();) {
            if (list[j] == list[i])
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
}

StringList DelCopyMask(StringList& list, const StringList& mask)
{
    StringList result;
    const std::size_t maskCount = mask.size();
    for (std::size_t k = 0; k < maskCount; ++k) {
        for (std::size_t j = 0; j < list.size();) {
            if (list[j] == mask[k])
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
    result.insert(result.end(), list.begin(), list.end());
    return result;
}

} // namespace slow

// Few distinct lines, so that repeats and mask hits are frequent; "a" and
// "a " differ only by a trailing blank, "\0" is a line holding a zero byte.
StringList RandomList(std::mt19937& rng, std::size_t maxLines)
{
    static const std::string lines[] = {"", "a", "b", " ", "a ", "A", std::string(1, '\0'), "ab"};
    std::uniform_int_distribution<std::size_t> count(0, maxLines);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(lines) - 1);
    StringList list(count(rng));
    for (std::string& line : list)
        line = lines[pick(rng)];
    return list;
}

} // namespace

TEST(DelBlankStrings, RemovesBlanksInsideEveryLineAndKeepsEveryLine)
{
    struct {
        StringList in;
        StringList want;
    } cases[] = {
        // Blanks go wherever they stand; a line of blanks only stays as an
        // empty line.
        {{"a b", "   ", "c"}, {"ab", "", "c"}},
        {{" x  y "}, {"xy"}},
        // Only byte 32 is a blank: tabs, line ends and zero bytes stay.
        {{"a\tb", "\r\n", std::string("a\0 b", 4)}, {"a\tb", "\r\n", std::string("a\0b", 3)}},
        // An empty list stays empty.
        {{}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        StringList list = c.in;
        EXPECT_EQ(&Grustring::DelBlankStrings(list), &list);
        EXPECT_EQ(list, c.want);
    }
}

TEST(DelEmpStrings, RemovesEmptyAndBlankOnlyLines)
{
    struct {
        StringList in;
        StringList want;
    } cases[] = {
        // Empty and all-blank lines go; the others keep their order. A tab
        // is not a blank.
        {{"a", "", "   ", "b", "\t"}, {"a", "b", "\t"}},
        // Runs of such lines go completely, at the ends too.
        {{"", "", "x", " ", "", "  ", "y", ""}, {"x", "y"}},
        // A line with a blank and something else stays as it is.
        {{" a ", std::string(1, '\0')}, {" a ", std::string(1, '\0')}},
        // A list of nothing else ends with no lines.
        {{" ", "", "    "}, {}},
        {{}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        StringList list = c.in;
        EXPECT_EQ(&Grustring::DelEmpStrings(list), &list);
        EXPECT_EQ(list, c.want);
    }
}

TEST(DelEmpStrings, ChainsAfterDelBlankStrings)
{
    StringList list = {"a b", "   ", "", "c "};
    EXPECT_EQ(Grustring::DelEmpStrings(Grustring::DelBlankStrings(list)), (StringList{"ab", "c"}));
    EXPECT_EQ(list, (StringList{"ab", "c"}));
}

TEST(DeleteCopy, KeepsTheFirstOccurrenceOfEveryLine)
{
    struct {
        StringList in;
        StringList want;
    } cases[] = {
        // Later repeats go, the first occurrences stay in their order;
        // lines are compared byte for byte, case-sensitive.
        {{"a", "b", "a", "A", "b", "a"}, {"a", "b", "A"}},
        // A trailing blank makes a different line.
        {{"a", "a ", "a"}, {"a", "a "}},
        // Adjacent repeats and repeated empty lines.
        {{"", "x", "x", "x", "", ""}, {"", "x"}},
        // Lines holding zero bytes are compared over their whole length.
        {{std::string("a\0b", 3), std::string("a\0c", 3), std::string("a\0b", 3)},
         {std::string("a\0b", 3), std::string("a\0c", 3)}},
        {{"same", "same"}, {"same"}},
        {{}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        StringList list = c.in;
        EXPECT_EQ(&Grustring::DeleteCopy(list), &list);
        EXPECT_EQ(list, c.want);
    }
}

TEST(DelCopyMask, RemovesMaskedLinesAndReturnsACopyOfTheRest)
{
    struct {
        StringList list;
        StringList mask;
        StringList want;
    } cases[] = {
        // Every line equal to some mask line goes; mask lines that are not
        // in the list do nothing.
        {{"a", "b", "c", "b"}, {"b", "x"}, {"a", "c"}},
        // A mask that repeats a line gives the same outcome.
        {{"a", "b", "c", "b"}, {"b", "b", "x", "b"}, {"a", "c"}},
        // Repeats in the list that the mask does not name all stay.
        {{"a", "a", "b", "a"}, {"b"}, {"a", "a", "a"}},
        // Exact comparison: case and trailing blanks count.
        {{"a", "A", "a "}, {"a"}, {"A", "a "}},
        // An empty mask leaves the list whole; the result is a copy of it.
        {{"a", "a", ""}, {}, {"a", "a", ""}},
        // Everything masked.
        {{"x", "y", "x"}, {"y", "x"}, {}},
        {{}, {"a"}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.list) + " mask " + testing::PrintToString(c.mask));
        StringList list = c.list;
        const StringList mask = c.mask;
        const StringList result = Grustring::DelCopyMask(list, mask);
        EXPECT_EQ(list, c.want);
        EXPECT_EQ(result, c.want);
        EXPECT_EQ(mask, c.mask);
    }
}

// With the list itself as the mask, the mask is what the list held on
// entry, so every line is masked.
TEST(DelCopyMask, ListAsItsOwnMaskLosesEveryLine)
{
    StringList list = {"a", "b", "a"};
    EXPECT_EQ(Grustring::DelCopyMask(list, list), StringList{});
    EXPECT_EQ(list, StringList{});
}

TEST(DelCopyMask, ResultIsIndependentOfTheCleanedList)
{
    StringList list = {"keep", "drop"};
    StringList result = Grustring::DelCopyMask(list, {"drop"});
    list[0] = "changed";
    EXPECT_EQ(result, StringList{"keep"});
}

// The one-pass versions leave the same lists as the written-out loops.
TEST(ListCleanUp, SameListsAsTheWrittenOutLoops)
{
    std::mt19937 rng(20240611u);
    for (int run = 0; run < 3000; ++run) {
        const StringList in = RandomList(rng, 14);
        const StringList mask = RandomList(rng, 4);
        SCOPED_TRACE(testing::PrintToString(in) + " mask " + testing::PrintToString(mask));

        StringList fast = in;
        StringList expected = in;
        Grustring::DeleteCopy(fast);
        slow::DeleteCopy(expected);
        ASSERT_EQ(fast, expected);

        fast = in;
        expected = in;
        const StringList fastResult = Grustring::DelCopyMask(fast, mask);
        const StringList expectedResult = slow::DelCopyMask(expected, mask);
        ASSERT_EQ(fast, expected);
        ASSERT_EQ(fastResult, expectedResult);
    }
}
