/*
 * Builds a complete HTML page as a list of lines: a fixed head, a heading, the given lines and the
 * closing tags.
 */
#include "engine/Transforms.h"

#include "platform/CodePage.h"

namespace engine {

platform::StringList TextToHtmlPage(const platform::StringList& lines, std::string_view baseName,
                                    std::string_view caption)
{
    // Copied to a std::string so that it can be joined to the literals with +.
    const std::string base(baseName);
    platform::StringList page;
    // Eighteen fixed lines come before the text and three after it, so 5 lines give a page of 26.
    // Keep the count in step with the lines added here.
    page.reserve(lines.size() + 21);
    page.emplace_back("<HTML>");
    page.emplace_back("<HEAD>");
    page.push_back("<meta http-equiv='Content-Type' content='text/html; charset=" +
                   std::string(platform::CharsetName()) + "'>");
    page.push_back("<TITLE>" + base + "</TITLE>");
    page.push_back("<META name=\"keywords\" content=\"" + base + "\">");
    page.push_back("<META name=\"description\" content=\"About " + base + "\">");
    page.emplace_back("<META HTTP-EQUIV='pragma' CONTENT='no-cache'>");
    page.emplace_back("<META HTTP-EQUIV='cache-control' CONTENT='no-cache'>");
    page.emplace_back("<META HTTP-EQUIV='expires' CONTENT='0'>");
    page.emplace_back("<META NAME='robots' CONTENT='ALL,INDEX,FOLLOW'>");
    page.emplace_back("<META NAME='resource-type' CONTENT='document'>");
    page.emplace_back("<META NAME='revisit-after' CONTENT='7 days'>");
    page.push_back("<META name=\"generator\" content=\"" + std::string(caption) + "\">");
    page.emplace_back("</HEAD>");
    page.emplace_back("<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#800080\">");
    page.emplace_back();
    page.push_back("<h2 align=center>" + base + "</h2>");
    page.emplace_back();
    // An empty line still adds its break tag and so keeps its place on the page; an empty list
    // leaves just the frame.
    for (const auto& line : lines)
        page.push_back("<br>" + line);
    page.emplace_back();
    page.emplace_back("</BODY>");
    page.emplace_back("</HTML>");
    return page;
}

} // namespace engine
