// The two transforms and the naming rules, as plain functions.
#include "engine/FileStore.h"
#include "engine/Transforms.h"
#include "engine/WindowPort.h"

#include "Grustring/Grustring.h"
#include "EngineFixtures.h"
#include "LiteralTransform.h"
#include "platform/FileError.h"
#include "platform/StringListFile.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::StringList;
using namespace std::string_literals;

const std::string kRule = "----------";

std::string Show(const std::string& s)
{
    std::string out;
    for (const unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32)
            out += "\\x" + std::to_string(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The tests marked TEST_P run once with each speed tier of the steps.
class TierTest : public testing::TestWithParam<engine::SpeedTier> {
protected:
    void SetUp() override { tier_.emplace(GetParam()); }

private:
    std::optional<engine::ScopedSpeedTier> tier_;
};
class HtmlToTextTiers : public TierTest {};
class SplitLinesTiers : public TierTest {};

std::string TierName(const testing::TestParamInfo<engine::SpeedTier>& info)
{
    return info.param == engine::SpeedTier::Fast ? (engine::Sse2Scans() ? "FastSse2" : "Fast") : "Plain";
}
INSTANTIATE_TEST_SUITE_P(Tiers, HtmlToTextTiers, testing::Values(engine::SpeedTier::Fast, engine::SpeedTier::Plain),
                         TierName);
INSTANTIATE_TEST_SUITE_P(Tiers, SplitLinesTiers, testing::Values(engine::SpeedTier::Fast, engine::SpeedTier::Plain),
                         TierName);

// ---------------------------------------------------------------------------
// SubstituteAll
// ---------------------------------------------------------------------------

TEST(SubstituteAll, ReplacesAsARestartingSearchDoes)
{
    struct {
        std::string subject, pattern, replacement, want;
        std::optional<std::int32_t> lastMatchPos;
    } cases[] = {
        // Every occurrence goes; matching is exact and case-sensitive.
        {"a<p>b<p>", "<p>", "\r\n\r\n", "a\r\n\r\nb\r\n\r\n", 7},
        {"a<P>b", "<p>", "\r\n\r\n", "a<P>b", std::nullopt},
        // An occurrence that a replacement forms with its neighbours goes too.
        {"&nb&nbsp;sp;", "&nbsp;", "", "", 1},
        {"xx&nb&nbsp;sp;yy", "&nbsp;", "", "xxyy", 3},
        {"&n&nb&nbsp;sp;bsp;", "&nbsp;", "", "", 1},
        {"aaaa", "aa", "a", "a", 1},
        {"abab", "ab", "ba", "bbaa", 2},
        // Zero bytes are characters like any other.
        {"\0<p>\0"s, "<p>", "-", "\0-\0"s, 2},
        {"a\0b"s, "\0"s, "", "ab", 2},
        // Nothing to find: an empty pattern, an empty subject, a longer pattern.
        {"abc", "", "x", "abc", std::nullopt},
        {"", "<p>", "x", "", std::nullopt},
        {"<p", "<p>", "x", "<p", std::nullopt},
        // A replacement that holds its own pattern is applied once per
        // occurrence of the original text; the restarting search would not end.
        {"a.b.", ".", "..", "a..b..", 5},
        {"<p><p>", "<p>", "<p><p>", "<p><p><p><p>", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.subject) + " / " + Show(c.pattern));
        const engine::Substitution got = engine::SubstituteAllTracked(c.subject, c.pattern, c.replacement);
        EXPECT_EQ(Show(got.text), Show(c.want));
        EXPECT_EQ(got.lastMatchPos, c.lastMatchPos);
        EXPECT_EQ(engine::SubstituteAll(c.subject, c.pattern, c.replacement), c.want);
    }
}

// The one-pass scan gives the text and the last match position of the
// search that restarts after every replacement.
TEST(SubstituteAll, MatchesTheRestartingSearchOnGeneratedTexts)
{
    const std::pair<std::string, std::string> rules[] = {
        {"<p>", "\r\n\r\n"}, {"<li>", "\r\n * "}, {"&nbsp;", ""}, {"<hr>", "\r\n\r\n" + kRule + "\r\n"},
        {"p", ""},           {"nb", "n"},         {"<>", "<"},    {"sp;", "s"},
        {"&", ""},           {"\r\n", "\n"},      {"  ", " "},    {"<b", "b<"},
    };
    literal::PieceText gen(20240611);
    for (int round = 0; round < 400; ++round) {
        const std::string subject = gen.Text(1 + static_cast<std::size_t>(round % 60));
        for (const auto& [pattern, replacement] : rules) {
            SCOPED_TRACE(Show(subject) + " / " + Show(pattern));
            const literal::Substituted want = literal::SubstituteAll(subject, pattern, replacement);
            const engine::Substitution got = engine::SubstituteAllTracked(subject, pattern, replacement);
            ASSERT_EQ(Show(got.text), Show(want.text));
            ASSERT_EQ(got.lastMatchPos, want.lastMatchPos);
        }
    }
}

// ---------------------------------------------------------------------------
// Lines of a file
// ---------------------------------------------------------------------------

TEST_P(SplitLinesTiers, SplitsAtEveryKindOfLineBreak)
{
    struct {
        std::string in;
        StringList want;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        // A final line break adds no empty line; the others do.
        {"\r\n", {""}},
        {"a\r", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        // A zero byte ends the text.
        {"a\nb\0c\nd"s, {"a", "b"}},
        {"\0a"s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.in));
        EXPECT_EQ(engine::SplitLines(c.in), c.want);
        std::string joined;
        for (const auto& line : c.want)
            joined += line;
        EXPECT_EQ(engine::JoinedText(c.in), joined);
    }
}

// The joined text is the lines run together, also for long texts with
// breaks of every kind at every alignment, and it ends at a zero byte.
TEST_P(SplitLinesTiers, JoinedTextRunsTheLinesTogether)
{
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> kind(0, 39);
    std::uniform_int_distribution<std::size_t> run(0, 40);
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        const int pieces = round % 60;
        for (int i = 0; i < pieces; ++i) {
            switch (const int k = kind(rng)) {
            case 0: bytes += '\r'; break;
            case 1: bytes += '\n'; break;
            case 2: bytes += "\r\n"; break;
            case 3: bytes += "\n\n\r"; break;
            case 4:
                if (round % 4 == 0)
                    bytes += '\0';
                break;
            default: bytes += std::string(run(rng), static_cast<char>('a' + k)); break;
            }
        }
        SCOPED_TRACE(Show(bytes));
        std::string want;
        for (const auto& line : engine::SplitLines(bytes))
            want += line;
        ASSERT_EQ(Show(engine::JoinedText(bytes)), Show(want));
    }
}

// `size` bytes: letters, CRs and LFs at random, and a zero byte at `zeroAt`
// when that is inside.
std::string BreakText(std::mt19937& rng, std::size_t size, std::size_t zeroAt = std::string::npos)
{
    std::uniform_int_distribution<int> pick(0, 11);
    std::string text(size, 'x');
    for (char& c : text) {
        const int k = pick(rng);
        c = k < 8 ? static_cast<char>('a' + k) : k < 10 ? '\r' : '\n';
    }
    if (zeroAt < size)
        text[zeroAt] = '\0';
    return text;
}

// The joined text copied a piece at a time, up to the piece a zero byte
// ends, is the joined text of the whole, wherever the pieces are cut; the
// disk store's read that joins as it reads gives it too, for files around
// the size of its read chunks (64 KiB) with breaks and zero bytes at the
// chunk edges.
TEST_P(SplitLinesTiers, JoinsPieceByPieceAsAWhole)
{
    std::mt19937 rng(91);
    for (int round = 0; round < 600; ++round) {
        const std::size_t size = static_cast<std::size_t>(round % 150);
        const std::size_t zeroAt = round % 3 == 0 ? rng() % (size + 1) : std::string::npos;
        const std::string bytes = BreakText(rng, size, zeroAt);
        SCOPED_TRACE(Show(bytes));
        std::string out(bytes.size(), '?');
        std::size_t written = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t piece = std::min(bytes.size() - at, static_cast<std::size_t>(rng() % 40));
            const engine::JoinedCopy copy = engine::CopyJoined(std::string_view(bytes).substr(at, piece), &out[written]);
            ASSERT_LE(copy.size, piece);
            written += copy.size;
            at += piece;
            if (copy.endedByZero)
                break;
        }
        out.resize(written);
        ASSERT_EQ(Show(out), Show(engine::JoinedText(bytes)));
    }

    engine_test::TempFolder dir;
    const std::string path = dir / "f";
    constexpr std::size_t kChunk = 64 * 1024;
    const struct {
        std::size_t size;
        std::size_t zeroAt;
        std::string atChunkEdge; // written over the bytes that end at kChunk
    } files[] = {
        {0, std::string::npos, ""},
        {1, std::string::npos, ""},
        {kChunk - 1, std::string::npos, "\r"},
        {kChunk, std::string::npos, "\r\n"},
        {kChunk + 1, std::string::npos, "\r\n"},
        {kChunk + 1, std::string::npos, "a\r"},
        {kChunk + 17, kChunk, "\n\n"},
        {kChunk + 17, kChunk - 1, "ab"},
        {3 * kChunk + 5, kChunk + 3, "\r\n"},
        {20 * kChunk + 5, 18 * kChunk, "\n\r"}, // read to its end after the zero byte
        {20 * kChunk + 5, std::string::npos, "\n\r"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(std::to_string(f.size) + " bytes, zero at " + std::to_string(f.zeroAt));
        std::string bytes = BreakText(rng, f.size);
        if (f.size >= kChunk + 1)
            bytes.replace(kChunk + 1 - f.atChunkEdge.size(), f.atChunkEdge.size(), f.atChunkEdge);
        if (f.zeroAt < f.size)
            bytes[f.zeroAt] = '\0';
        engine_test::WriteBytes(path, bytes);
        const std::string joined = engine::DiskFiles().LoadJoinedText(path, {});
        ASSERT_TRUE(joined == engine::JoinedText(bytes));
        ASSERT_TRUE(joined == engine::JoinedText(engine::DiskFiles().LoadBytes(path, {})));
    }
}

// The lines taken from the bytes are those of the string list's loader.
TEST(SplitLines, MatchesTheListLoaderOnGeneratedFiles)
{
    engine_test::TempFolder dir;
    literal::PieceText gen(31);
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = gen.Text(static_cast<std::size_t>(round % 50));
        SCOPED_TRACE(Show(bytes));
        engine_test::WriteBytes(dir / "f", bytes);
        StringList loaded;
        platform::LoadFromFile(loaded, dir / "f");
        ASSERT_EQ(engine::SplitLines(bytes), loaded);
        ASSERT_EQ(literal::SplitLines(bytes), loaded);
        ASSERT_EQ(engine::DiskFiles().LoadBytes(dir / "f", {}), bytes);
    }
}

// A file is read up to the size it had when it was opened, whatever is
// added meanwhile, and a stop asked for between blocks ends the read; the
// same for a read whole, a read in blocks and a read joined as it goes
// (which reads on after a zero byte, so a stop still ends it there).
TEST(LoadBytes, ReadsTheSizeAtOpenAndStopsWhenAsked)
{
    engine_test::TempFolder dir;
    const std::string path = dir / "growing";
    std::string first((4 << 20) + 5, 'a');
    first[3] = '\r';
    first[100] = '\0';
    std::uint64_t told = 0;
    const std::function<std::string(const engine::ReadLimits&)> reads[] = {
        [&](const engine::ReadLimits& limits) { return engine::DiskFiles().LoadBytes(path, limits); },
        [&](const engine::ReadLimits& limits) {
            const std::string joined = engine::DiskFiles().LoadJoinedText(path, limits);
            return joined == engine::JoinedText(first) ? first : "not joined: " + joined;
        },
        [&](const engine::ReadLimits& limits) {
            std::string joined;
            engine::DiskFiles().ReadBlocks(path, limits, 1 << 20, [&](std::string_view block, std::uint64_t size) {
                // Whole blocks, each told the size at opening.
                EXPECT_TRUE(block.size() == (1 << 20) || joined.size() + block.size() == size);
                told = size;
                joined.append(block);
            });
            return joined;
        },
    };
    for (const auto& read : reads) {
        engine_test::WriteBytes(path, first);
        int asked = 0;
        engine::ReadLimits limits;
        limits.stopRequested = [&] {
            // Between blocks: the file grows by a block each time.
            std::ofstream(path, std::ios::app | std::ios::binary) << std::string(1 << 20, 'b');
            ++asked;
            return false;
        };
        EXPECT_TRUE(read(limits) == first);
        EXPECT_GT(asked, 0);
        EXPECT_TRUE(told == 0 || told == first.size());

        limits.stopRequested = [] { return true; };
        EXPECT_THROW(read(limits), engine::ReadInterrupted);
        limits.maxSize = 1000;
        EXPECT_THROW(read(limits), engine::RefusedInput);
    }

    engine::ReadLimits limits;
    // Refused unread, with the parts of the reason for a window's own words.
    limits.maxSize = 1000;
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        engine::InputRefusal want;
        std::string reason;
    } refusals[] = {
        {path, {{}, std::filesystem::file_size(path), 1000},
         "it is " + std::to_string(std::filesystem::file_size(path)) + " bytes, over the size limit of 1000 bytes"},
        {pipe, {"Is a named pipe"}, "it is a named pipe, not a regular file"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.path);
        try {
            engine::DiskFiles().LoadBytes(r.path, limits);
            ADD_FAILURE() << "read";
        } catch (const engine::RefusedInput& e) {
            EXPECT_EQ(e.reason(), r.reason);
            EXPECT_EQ(e.refusal().notRegular, r.want.notRegular);
            EXPECT_EQ(e.refusal().size, r.want.size);
            EXPECT_EQ(e.refusal().limit, r.want.limit);
            const engine::SkippedConversion skipped = engine::RefusedInputSkip("f", e);
            EXPECT_EQ(skipped.cause, engine::SkipCause::InputRefused);
            EXPECT_EQ(skipped.reason, r.reason);
            EXPECT_TRUE(skipped.refusal.has_value());
        }
    }
}

// ---------------------------------------------------------------------------
// HTML to text
// ---------------------------------------------------------------------------

TEST_P(HtmlToTextTiers, FollowsTheSteps)
{
    struct {
        StringList in;
        std::int32_t width;
        StringList want;
    } cases[] = {
        // Lines are joined without anything between them; the example page.
        {{"<p>Hello   <b>world</b></p>", "next&nbsp;line<br>end"},
         10,
         {"\r\n\r\nHello ", "worldnextl", "ine\r\nend"}},
        {{"Hello", "World"}, 75, {"HelloWorld"}},
        // An empty input gives one empty line.
        {{}, 75, {""}},
        {{"", ""}, 75, {""}},
        // Only the exact forms of the table become breaks; other tags vanish.
        {{"a<br>b"}, 75, {"a\r\nb"}},
        {{"<BR><Br><br/><br />x"}, 75, {"\r\nx"}},
        {{"<ol><li>one</li><LI>two</ol>"}, 75, {"\r\n\r\n * onetwo"}},
        {{"a<p align=center>b<P>c</p>"}, 75, {"ab\r\n\r\nc"}},
        {{"<hr><HR>"}, 75, {"\r\n\r\n" + kRule + "\r\n"}},
        // The entity is removed, not replaced by a blank; others stay as they are.
        {{"a&nbsp;b&NBSP;c&amp;&lt;"}, 75, {"ab&NBSP;c&amp;&lt;"}},
        {{"<h&nbsp;r>"}, 75, {"\r\n\r\n" + kRule + "\r\n"}},
        {{"<&nbsp;p>x"}, 75, {"x"}},
        // Tags: first '<' to the next '>'; a '<' without '>' ends the text.
        {{"<!-- a > b -->"}, 75, {" b -->"}},
        {{"a < b"}, 75, {"a "}},
        // A tag reaches to the next '>' after the forms in it are replaced.
        {{"<a <p> b>c"}, 75, {"c"}},
        {{"x<a<hr>y>z"}, 75, {"xz"}},
        {{"x<a <br>"}, 75, {"x"}},
        {{"<li><li><hr>x <b> y"}, 75, {"\r\n * \r\n * \r\n\r\n" + kRule + "\r\nx y"}},
        {{"<a&nbsp;<p>>b"}, 75, {"b"}},
        // Runs of blanks become one; tabs and breaks are not blanks.
        {{"a   b \t  c"}, 75, {"a b \t c"}},
        // The cut falls after every `width` characters, also between CR and LF.
        {{"abc"}, 3, {"abc"}},
        {{"abcd"}, 3, {"abc", "d"}},
        {{"ab<br>"}, 3, {"ab\r", "\n"}},
        {{"ab"}, 1, {"a", "b"}},
        // A width of 0 or less starts a new line before every character.
        {{"ab"}, 0, {"", "a", "b"}},
        {{"ab"}, -7, {"", "a", "b"}},
        {{}, 0, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.in.empty() ? std::string() : c.in[0]) + " width " + std::to_string(c.width));
        const StringList got = engine::HtmlToTextLines(c.in, c.width, kRule);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(Show(got[i]), Show(c.want[i])) << "line " << i;
    }
}

TEST_P(HtmlToTextTiers, KeepsTheTransformsWorkingState)
{
    const engine::HtmlToTextResult r = engine::HtmlToText({"a&nbsp;b  c", "<p>d"}, 4, kRule);
    EXPECT_EQ(Show(r.wholeText), Show("ab c\r\n\r\nd"));
    EXPECT_EQ(r.Lines(), (StringList{"ab c", "\r\n\r\n", "d"}));
    EXPECT_EQ(r.currentLine, "d");
    EXPECT_EQ(r.lineLength, 1);
    EXPECT_EQ(r.lastMatchPos, 2); // "&nbsp;", the last row that replaced anything
}

// The whole transform matches the word-for-word steps on generated inputs
// (with and without entities, with the usual and with an odd rule line), for
// widths that cut between CR and LF and widths of 1, 0 and below.
TEST_P(HtmlToTextTiers, MatchesTheLiteralStepsOnGeneratedInputs)
{
    literal::PieceText gen(7);
    const std::int32_t widths[] = {-2, 0, 1, 2, 3, 7, 75};
    for (int round = 0; round < 2000; ++round) {
        const StringList lines = gen.Lines(static_cast<std::size_t>(round % 90), round % 2 == 0);
        const std::string rule = round % 5 == 0 ? "<h-&nbsp;r><p>" : kRule;
        for (const std::int32_t width : widths) {
            SCOPED_TRACE("round " + std::to_string(round) + " width " + std::to_string(width));
            const engine::HtmlToTextResult got = engine::HtmlToText(lines, width, rule);
            const literal::TextResult want = literal::HtmlToText(lines, width, rule);
            ASSERT_EQ(got.Lines(), want.lines);
            ASSERT_EQ(Show(got.wholeText), Show(want.wholeText));
            ASSERT_EQ(got.lastMatchPos, want.lastMatchPos);
        }
    }
}

// A line's width counts characters of the active code page: a UTF-8 or GBK
// character is never split, and a byte that begins no character counts as
// one and is kept as it is.
TEST_P(HtmlToTextTiers, CountsCharactersOfTheActiveCodePage)
{
    using platform::CodePage;
    const std::string kSixAcute = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    struct {
        CodePage codePage;
        std::string in;
        std::int32_t width;
        StringList want;
    } cases[] = {
        // UTF-8: characters of two, three and four bytes count one each.
        {CodePage::Utf8, "\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {CodePage::Utf8, "\xE4\xB8\xAD\xE6\x96\x87", 1, {"\xE4\xB8\xAD", "\xE6\x96\x87"}},
        {CodePage::Utf8, "a\xF0\x9F\x98\x80" "b", 2, {"a\xF0\x9F\x98\x80", "b"}},
        {CodePage::Utf8, "\xD0\xB4<b>\xD0\xB4</b>  \xD0\xB4<br>", 3, {"\xD0\xB4\xD0\xB4 ", "\xD0\xB4\r\n"}},
        // A long line of ASCII (taken sixteen bytes at a time) that ends in
        // characters of two bytes.
        {CodePage::Utf8, std::string(70, 'a') + kSixAcute + std::string(30, 'b'), 75,
         {std::string(70, 'a') + kSixAcute.substr(0, 10), kSixAcute.substr(10) + std::string(30, 'b')}},
        // A broken sequence, a surrogate, an overlong form, a value past
        // U+10FFFF and a sequence cut short by the end: a byte at a time.
        {CodePage::Utf8, "\xE4\xB8" "a", 1, {"\xE4", "\xB8", "a"}},
        {CodePage::Utf8, "\xED\xA0\x80", 2, {"\xED\xA0", "\x80"}},
        {CodePage::Utf8, "\xC0\xAF" "x", 2, {"\xC0\xAF", "x"}},
        {CodePage::Utf8, "\xF4\x90\x80\x80", 3, {"\xF4\x90\x80", "\x80"}},
        {CodePage::Utf8, "a\xF0\x9F\x98", 2, {"a\xF0", "\x9F\x98"}},
        // A width of 0 still starts with an empty line.
        {CodePage::Utf8, "\xC3\xA9", 0, {"", "\xC3\xA9"}},
        // GBK: a lead byte and its trail byte are one character.
        {CodePage::Cp936, "\xD6\xD0\xCE\xC4" "a", 2, {"\xD6\xD0\xCE\xC4", "a"}},
        {CodePage::Cp936, "\x81\x40\x81\x7F" "b", 2, {"\x81\x40\x81", "\x7F" "b"}},
        {CodePage::Cp936, "a\x81", 1, {"a", "\x81"}},
        // Windows-1251: one byte is one character, as ever.
        {CodePage::Cp1251, "\xC0\xE1\xE2", 2, {"\xC0\xE1", "\xE2"}},
        {CodePage::Cp1251, "\xC3\xA9\xC3", 2, {"\xC3\xA9", "\xC3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.in) + " width " + std::to_string(c.width) + " code page " +
                     std::to_string(static_cast<int>(c.codePage)));
        const platform::ScopedCodePage codePage(c.codePage);
        const engine::HtmlToTextResult got = engine::HtmlToText({c.in}, c.width, kRule);
        EXPECT_EQ(got.Lines(), c.want);
        EXPECT_EQ(got.lineLength, c.width > 0 ? static_cast<std::int32_t>(platform::CharacterCount(
                                                    c.codePage, c.want.back()))
                                              : 1);
    }
}

// The transform matches the word-for-word steps, counting characters, on
// texts with whole and broken UTF-8 and GBK characters, in every code page.
TEST_P(HtmlToTextTiers, MatchesTheLiteralStepsInEveryCodePage)
{
    const std::int32_t widths[] = {0, 1, 2, 3, 7, 75};
    for (const platform::CodePage cp :
         {platform::CodePage::Utf8, platform::CodePage::Cp936, platform::CodePage::Cp1251}) {
        const platform::ScopedCodePage codePage(cp);
        literal::PieceText gen(1000 + static_cast<std::uint32_t>(cp));
        for (int round = 0; round < 800; ++round) {
            const StringList lines = gen.Lines(static_cast<std::size_t>(round % 90), round % 2 == 0, true);
            for (const std::int32_t width : widths) {
                SCOPED_TRACE("code page " + std::to_string(static_cast<int>(cp)) + " round " +
                             std::to_string(round) + " width " + std::to_string(width));
                const engine::HtmlToTextResult got = engine::HtmlToText(lines, width, kRule);
                const literal::TextResult want = literal::HtmlToText(lines, width, kRule);
                ASSERT_EQ(got.Lines(), want.lines);
                ASSERT_EQ(Show(got.wholeText), Show(want.wholeText));
                ASSERT_EQ(got.lastMatchPos, want.lastMatchPos);
            }
        }
    }
}

// Any valid UTF-8 page gives valid UTF-8 lines, whatever the width.
TEST_P(HtmlToTextTiers, KeepsValidUtf8Valid)
{
    static const std::string kPieces[] = {
        "word", "x", "Stra\xC3\x9F" "e", "\xD0\xB4\xD0\xBE\xD0\xBC", "\xE4\xB8\xAD\xE6\x96\x87",
        "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E", "\xEF\xBF\xBD",
        "\xC2\xA0", "<p>", "<br>", "<li>", "<hr>", "<b>", "</b>", "<a href=\"\xC3\xA9\">", "&nbsp;",
        "&amp;", "&#8212;", "&", "\r\n", "\r", "\n", " ", "   ", "\t",
    };
    std::mt19937 rng(8);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 1500; ++round) {
        std::string page;
        for (int i = round % 80; i > 0; --i)
            page += kPieces[pick(rng)];
        ASSERT_TRUE(literal::ValidUtf8(page));
        for (const std::int32_t width : {1, 2, 3, 75}) {
            SCOPED_TRACE(Show(page) + " width " + std::to_string(width));
            for (const std::string& line : engine::HtmlToTextLines(engine::SplitLines(page), width, kRule))
                ASSERT_TRUE(literal::ValidUtf8(line)) << Show(line);
        }
    }
}

// Long stretches of text, blanks and tags (the kind that is taken sixteen
// or sixty-four bytes at a time) give the text of the literal steps, at
// every alignment: tags and text longer than 64 bytes among them.
TEST_P(HtmlToTextTiers, MatchesTheLiteralStepsOnLongPages)
{
    static const std::string kPieces[] = {
        "<p>", "<li>", "<hr>", "<br>", "</span>", "<a href=\"x.html#y\">", "<!-- a > b -->", "<", ">",
        "Lorem ipsum dolor sit amet,", "consectetur", "x", " ", "  ", "                 ", "\r\n", "\n",
        "\r", "\t", "&nbsp;", "&amp;", "<b\nr>", "<p\r\n>",
        "<a class=\"reference internal\" href=\"../library/functions.html#open\" title=\"open\">",
        "sed do eiusmod tempor incididunt ut labore et  dolore magna aliqua, ut enim ad minim veniam",
    };
    std::mt19937 rng(4242);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 300; ++round) {
        std::string page(static_cast<std::size_t>(round % 17), 'a');
        const std::size_t pieces = 20 + static_cast<std::size_t>(round) * 3;
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::string& piece = kPieces[pick(rng)];
            if (round % 2 == 0 && piece.find('&') != std::string::npos)
                continue;
            page += piece;
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const StringList lines = engine::SplitLines(page);
        const engine::HtmlToTextResult got = engine::HtmlToTextOfJoined(engine::JoinedText(page),
                                                                        75, kRule);
        const literal::TextResult want = literal::HtmlToText(lines, 75, kRule);
        ASSERT_EQ(Show(got.wholeText), Show(want.wholeText));
        ASSERT_EQ(got.Lines(), want.lines);
        ASSERT_EQ(got.lastMatchPos, want.lastMatchPos);
    }
}

// Tags and blanks go as DeleteTag and then DelDoubBlank of the library take them.
TEST_P(HtmlToTextTiers, RemovesTagsAndBlanksAsTheLibraryDoes)
{
    literal::PieceText gen(99);
    for (int round = 0; round < 500; ++round) {
        const std::string text = gen.Text(static_cast<std::size_t>(round % 70), false);
        SCOPED_TRACE(Show(text));
        const engine::HtmlToTextResult got = engine::HtmlToText({text}, 75, "");
        std::string want = text;
        for (const auto& [pattern, replacement] :
             {std::pair<std::string, std::string>{"<p>", "\r\n\r\n"}, {"<P>", "\r\n\r\n"}, {"<br>", "\r\n"},
              {"<BR>", "\r\n"}, {"<ol>", "\r\n"}, {"<ul>", "\r\n"}, {"<li>", "\r\n * "}, {"<hr>", "\r\n\r\n\r\n"}})
            want = engine::SubstituteAll(want, pattern, replacement);
        ASSERT_EQ(Show(got.wholeText), Show(Grustring::DelDoubBlank(Grustring::DeleteTag(want))));
    }
}

// The width is read for every character: a change made meanwhile by another
// thread cuts the line under way at once, never leaves a character out and
// never makes a line longer than the widest width seen.
TEST(HtmlToText, ReadsTheWidthForEveryCharacterWithoutARace)
{
    const std::string text(200000, 'x');
    std::atomic<std::int32_t> width{3};
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; !done.load(); ++i)
            width.store(i % 2 == 0 ? 5 : 3);
    });
    const StringList lines = engine::FillLines(text, [&] { return width.load(std::memory_order_relaxed); });
    done = true;
    changer.join();

    std::size_t total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        total += lines[i].size();
        if (i + 1 < lines.size()) {
            ASSERT_GE(lines[i].size(), 3u) << "line " << i;
            ASSERT_LE(lines[i].size(), 5u) << "line " << i;
        }
    }
    EXPECT_EQ(total, text.size());
}

// Kept as runs of one width rather than as strings, the lines are the ones
// the step makes character by character, also when the width changes in
// the middle of a line, in every code page; saved, they are the same bytes
// as the lines each followed by CR LF.
TEST(HtmlToText, LineCutsGiveTheLinesOfAChangingWidth)
{
    using platform::CodePage;
    std::mt19937 random(11);
    const std::string pieces[] = {"a", "b", " ", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                  "\xD6\xD0", "\xE4\xB8", "\x80", "abcdefghijklm"};
    for (const CodePage codePage : {CodePage::Utf8, CodePage::Cp936, CodePage::Cp1251}) {
        const platform::ScopedCodePage scoped(codePage);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            for (int i = static_cast<int>(random() % 60); i > 0; --i)
                text += pieces[random() % std::size(pieces)];
            // The widths a reader would ask for, one for each character.
            std::vector<std::int32_t> widths;
            std::int32_t width = static_cast<std::int32_t>(random() % 8) - 1;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (random() % 4 == 0)
                    width = static_cast<std::int32_t>(random() % 8) - 1;
                widths.push_back(width);
            }
            // The step itself, literally.
            StringList want;
            std::string current;
            std::int32_t length = 0;
            std::size_t asked = 0;
            const auto* const end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
            for (std::size_t p = 0; p < text.size();) {
                if (length >= widths[asked++]) {
                    want.push_back(current);
                    current.clear();
                    length = 0;
                }
                const std::size_t n =
                    platform::CharacterLength(codePage, reinterpret_cast<const unsigned char*>(text.data()) + p, end);
                current.append(text, p, n);
                p += n;
                ++length;
            }
            want.push_back(current);

            SCOPED_TRACE(Show(text) + " round " + std::to_string(round));
            std::size_t next = 0;
            const engine::LineCuts cuts = engine::LineCuts::FillWith(text, [&] { return widths.at(next++); });
            ASSERT_EQ(cuts.Lines(text), want);
            ASSERT_EQ(cuts.LineCount(), want.size());
            ASSERT_EQ(text.substr(cuts.LastLineBegin()), want.back());
            ASSERT_EQ(cuts.LastLineLength(), length);
            std::string saved;
            for (const std::string& line : want)
                saved += line + "\r\n";
            ASSERT_EQ(Show(engine::JoinedOutput({text, cuts})), Show(saved));

            // The pass's own fill, whose width does not change here, cuts
            // where the step does at that width.
            const std::int32_t fixed = widths.empty() ? 75 : widths.front();
            const engine::LineCuts fast = engine::LineCuts::Fill(text, fixed);
            const engine::LineCuts slow = engine::LineCuts::FillWith(text, [&] { return fixed; });
            ASSERT_EQ(fast.Lines(text), slow.Lines(text)) << "width " << fixed;
            ASSERT_EQ(fast.LineCount(), slow.LineCount());
            ASSERT_EQ(fast.LastLineBegin(), slow.LastLineBegin());
            ASSERT_EQ(fast.LastLineLength(), slow.LastLineLength());
        }
    }
}

// Saved piece by piece, an output gives the bytes of its lines each followed
// by CR LF, also around a line longer than a piece, and after a rewind.
TEST(HtmlToText, OutputBytesGiveEveryLineWithItsLineBreak)
{
    const std::string longLine(300 * 1024, 'x');
    const StringList cases[] = {{}, {""}, {"a", "", "b"}, {"a", longLine, "b"}, {longLine}, {longLine, longLine}};
    for (const StringList& lines : cases) {
        std::string want;
        for (const std::string& line : lines)
            want += line + "\r\n";
        // The same lines as a list and in one text.
        engine::LineText inOneText;
        for (const std::string& line : lines)
            inOneText.push_back(line);
        EXPECT_EQ(inOneText.ToList(), lines);
        for (const engine::OutputLines& form : {engine::OutputLines(lines), engine::OutputLines(inOneText)}) {
            EXPECT_EQ(form.Count(), lines.size());
            EXPECT_GE(form.ByteSizeBound(), want.size());
            engine::OutputBytes bytes(form);
            for (int pass = 0; pass < 2; ++pass) {
                bytes.Rewind();
                std::string got;
                std::string_view piece;
                while (bytes.Next(piece)) {
                    EXPECT_FALSE(piece.empty());
                    got.append(piece);
                }
                EXPECT_EQ(got.size(), want.size()) << lines.size() << " lines";
                EXPECT_TRUE(got == want);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Text to HTML
// ---------------------------------------------------------------------------

StringList PageHead(const std::string& charset, const std::string& base)
{
    return {
        "<HTML>",
        "<HEAD>",
        "<meta http-equiv='Content-Type' content='text/html; charset=" + charset + "'>",
        "<TITLE>" + base + "</TITLE>",
        "<META name=\"keywords\" content=\"" + base + "\">",
        "<META name=\"description\" content=\"About " + base + "\">",
        "<META HTTP-EQUIV='pragma' CONTENT='no-cache'>",
        "<META HTTP-EQUIV='cache-control' CONTENT='no-cache'>",
        "<META HTTP-EQUIV='expires' CONTENT='0'>",
        "<META NAME='robots' CONTENT='ALL,INDEX,FOLLOW'>",
        "<META NAME='resource-type' CONTENT='document'>",
        "<META NAME='revisit-after' CONTENT='7 days'>",
        "<META name=\"generator\" content=\"Verdalo 1.2\">",
        "</HEAD>",
        "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#800080\">",
        "",
        "<h2 align=center>" + base + "</h2>",
        "",
    };
}

StringList Page(const std::string& charset, const std::string& base, const StringList& body)
{
    StringList page = PageHead(charset, base);
    page.insert(page.end(), body.begin(), body.end());
    page.insert(page.end(), {"", "</BODY>", "</HTML>"});
    return page;
}

TEST(TextToHtml, WrapsTheLinesInTheFixedPage)
{
    struct {
        platform::CodePage codePage;
        StringList in;
        std::string base;
        StringList want;
    } cases[] = {
        // Every line after "<br>", the empty ones too; nothing is escaped.
        {platform::CodePage::Utf8, {"Hello", ""}, "notes", Page("utf-8", "notes", {"<br>Hello", "<br>"})},
        {platform::CodePage::Utf8, {"<b>bold</b> & \"q\""}, "a", Page("utf-8", "a", {"<br><b>bold</b> & \"q\""})},
        // An empty file gives the 21 lines without a "<br>" line.
        {platform::CodePage::Utf8, {}, "empty", Page("utf-8", "empty", {})},
        // An empty base name leaves title, keywords and heading empty.
        {platform::CodePage::Utf8, {"x"}, "", Page("utf-8", "", {"<br>x"})},
        // A double quote in the base name goes in as it is.
        {platform::CodePage::Utf8, {}, "say \"hi\"", Page("utf-8", "say \"hi\"", {})},
        // The declared character set is the active code page's.
        {platform::CodePage::Cp1251, {"Hello", ""}, "notes", Page("windows-1251", "notes", {"<br>Hello", "<br>"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const platform::ScopedCodePage codePage(c.codePage);
        EXPECT_EQ(engine::TextToHtmlPage(c.in, c.base, engine::kWindowCaption), c.want);
    }
}

TEST(TextToHtml, DeclaresWindows1251ByteForByteUnderItsCodePage)
{
    const platform::ScopedCodePage codePage(platform::CodePage::Cp1251);
    const StringList page = engine::TextToHtmlPage({}, "x", "c");
    EXPECT_EQ(page.size(), 21u);
    EXPECT_EQ(page[2], "<meta http-equiv='Content-Type' content='text/html; charset=windows-1251'>");
}

// ---------------------------------------------------------------------------
// Naming
// ---------------------------------------------------------------------------

TEST(Naming, BaseNameDropsOnlyTheLastExtension)
{
    struct {
        std::string in, want;
    } cases[] = {
        {"page.htm", "page"},
        {"report.2008.htm", "report.2008"},
        {"a.b.htm", "a.b"},
        {"README", ""},   // no dot
        {".htaccess", ""}, // only a leading dot
        {"x.", "x"},
        {"\xD0\xB4\xD0\xBE\xD0\xBC.htm", "\xD0\xB4\xD0\xBE\xD0\xBC"}, // UTF-8 name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(engine::BaseNameOf(c.in), c.want);
    }
}

TEST(Naming, FolderPartsOfThePaths)
{
    // The source path always gets a separator, even after one.
    EXPECT_EQ(engine::SourcePathOf("/web", "a.htm"), "/web/a.htm");
    EXPECT_EQ(engine::SourcePathOf("/web/", "a.htm"), "/web//a.htm");
    // The output folder ends with exactly one added '/' unless it has one.
    struct {
        std::string in, want;
    } cases[] = {
        {"/out", "/out/"},
        {"/out/", "/out/"},
        {"C:\\out", "C:\\out/"},
        {"C:/out", "C:/out/"},
        {"", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(engine::OutputFolderOf(c.in), c.want);
    }
}

} // namespace
