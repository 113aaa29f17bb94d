#include "platform/CodePage.h"
#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

using platform::CodePage;
using platform::ScopedCodePage;

namespace {

struct Pair {
    std::string_view utf8;
    std::string_view bytes; // in the code page of the test
};

void ExpectBothWays(CodePage cp, std::initializer_list<Pair> pairs)
{
    ScopedCodePage scoped(cp);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::PrintToString(std::string(p.utf8)));
        EXPECT_EQ(platform::FromUtf8(p.utf8), std::string(p.bytes));
        EXPECT_EQ(platform::ToUtf8(p.bytes), std::string(p.utf8));
    }
}

} // namespace

// The program's fixed texts become the bytes Windows would hold in code
// page 936, and back.
TEST(Encoding, ConvertsToAndFromGbk)
{
    ExpectBothWays(CodePage::Cp936, {
        {" 转换: ", "\x20\xD7\xAA\xBB\xBB\x3A\x20"},
        {"选择目录", "\xD1\xA1\xD4\xF1\xC4\xBF\xC2\xBC"},
        {"停止", "\xCD\xA3\xD6\xB9"},
        {"HTML -> Text", "HTML -> Text"},
        {"", ""},
    });
}

TEST(Encoding, ConvertsToAndFromWindows1251)
{
    ExpectBothWays(CodePage::Cp1251, {
        {"Привет, мир", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"},
        {"Ёё", "\xA8\xB8"},
        {"<br>", "<br>"},
    });
}

TEST(Encoding, LeavesTextAloneUnderUtf8)
{
    ExpectBothWays(CodePage::Utf8, {
        {" 转换: ", " 转换: "},
        {"\xFF\xFE broken", "\xFF\xFE broken"},
    });
}

// What a code page cannot hold: a missing character becomes '?', a byte
// that is not UTF-8 passes unchanged, and a byte of the code page that maps
// to nothing (or a cut GBK pair) becomes U+FFFD.
TEST(Encoding, ReplacesWhatDoesNotConvert)
{
    {
        ScopedCodePage scoped(CodePage::Cp1251);
        EXPECT_EQ(platform::FromUtf8("a转b"), "a?b");
        EXPECT_EQ(platform::FromUtf8("a\xFF" "b"), "a\xFF" "b");
        EXPECT_EQ(platform::FromUtf8("a\xD0"), "a\xD0");
        EXPECT_EQ(platform::ToUtf8("a\x98" "b"), "a\xEF\xBF\xBD" "b");
    }
    {
        ScopedCodePage scoped(CodePage::Cp936);
        EXPECT_EQ(platform::FromUtf8("Ж"), "\xA7\xA8");
        EXPECT_EQ(platform::FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");
        EXPECT_EQ(platform::ToUtf8("ok\xD7"), "ok\xEF\xBF\xBD");
    }
}

// Each thread has its own converter.
TEST(Encoding, ConvertsOnSeveralThreadsAtOnce)
{
    ScopedCodePage scoped(CodePage::Cp936);
    auto work = [](bool* ok) {
        for (int i = 0; i < 200; ++i)
            *ok = *ok && platform::FromUtf8("转换") == "\xD7\xAA\xBB\xBB" &&
                  platform::ToUtf8("\xD7\xAA\xBB\xBB") == "转换";
    };
    bool ok1 = true;
    bool ok2 = true;
    std::thread t1(work, &ok1);
    std::thread t2(work, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}
