// The events of a page kept for the article scope, given again as they came;
// past its budget the page goes on to the whole-page reader.
#include "engine/PageEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::readable::Attributes;
using engine::readable::PageEvents;
using engine::readable::PageSink;

// Writes down what it is given.
class Record final : public PageSink {
public:
    void Start(std::string_view name, Attributes attributes) override
    {
        std::string start;
        if (attributes && attributes[0])
            start = " " + std::string(reinterpret_cast<const char*>(attributes[0])) + "=" +
                    reinterpret_cast<const char*>(attributes[1]);
        log.push_back("<" + std::string(name) + start + ">");
    }
    void End(std::string_view name) override { log.push_back("</" + std::string(name) + ">"); }
    void Text(std::string_view utf8) override
    {
        if (!log.empty() && log.back().front() == '"')
            log.back().insert(log.back().size() - 1, utf8); // text given in pieces is one text
        else
            log.push_back("\"" + std::string(utf8) + "\"");
    }
    std::vector<std::string> log;
};

const unsigned char kStart[] = "start";
const unsigned char kThree[] = "3";
const unsigned char kHidden[] = "hidden";
const unsigned char kEmpty[] = "";

// A page's events as the parser gives them; what readable text leaves out
// (a script, a hidden element) comes too.
void Page(PageSink& sink, int paragraphs)
{
    const unsigned char* ordered[] = {kStart, kThree, nullptr};
    const unsigned char* hidden[] = {kHidden, kEmpty, nullptr};
    sink.Start("html", nullptr);
    sink.Start("body", nullptr);
    sink.Start("ol", ordered);
    sink.Start("li", nullptr);
    sink.Text("one");
    sink.End("li");
    sink.End("ol");
    sink.Start("script", nullptr);
    sink.Text("var x;");
    sink.End("script");
    sink.Start("div", hidden);
    sink.Start("p", nullptr);
    sink.Text("not shown");
    sink.End("p");
    sink.End("div");
    for (int i = 0; i < paragraphs; ++i) {
        sink.Start("p", nullptr);
        sink.Text("para");
        sink.Text("graph " + std::to_string(i));
        sink.End("p");
    }
    sink.End("body");
    sink.End("html");
}

std::vector<std::string> Wanted(int paragraphs)
{
    std::vector<std::string> want = {"<html>", "<body>", "<ol start=3>", "<li>", "\"one\"", "</li>", "</ol>"};
    for (int i = 0; i < paragraphs; ++i) {
        want.push_back("<p>");
        want.push_back("\"paragraph " + std::to_string(i) + "\"");
        want.push_back("</p>");
    }
    want.push_back("</body>");
    want.push_back("</html>");
    return want;
}

// Kept whole or handed over at any point past the budget, the page's
// events reach the reader as they came, but for what is left out.
TEST(PageEvents, GivesTheEventsAgainWholeOrPastTheBudget)
{
    for (const std::size_t budget : {std::size_t{0}, std::size_t{600}, std::size_t{5000}, std::size_t{1} << 30}) {
        SCOPED_TRACE(budget);
        Record overflow;
        PageEvents events(overflow, budget);
        Page(events, 40);
        events.Close();
        Record replayed;
        if (!events.Overflowed())
            events.Replay(replayed, nullptr);
        EXPECT_EQ(events.Overflowed() ? overflow.log : replayed.log, Wanted(40));
        EXPECT_EQ(events.Overflowed(), budget < (std::size_t{1} << 30));
    }
}

} // namespace
