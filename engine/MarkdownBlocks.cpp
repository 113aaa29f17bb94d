// Blocks: a paragraph or a heading from the inline text, code blocks, and
// lines written inside their quotes and list items.
#include "engine/MarkdownWriter.h"

#include <algorithm>
#include <utility>

namespace engine::markdown {

// Turns gathered inline text and preformatted text into output lines. At a block boundary a table
// cell only gets a blank, while elsewhere FlushLeaf takes the text, cuts it at hard breaks and has
// Fill wrap it. WriteBlock then decides whether an empty line goes before the block, and EmitLine
// puts the quote marks, item markers and indents of the open containers before each line.
// needBlank, paragraphLast and the containers' pending markers carry what one block must know of
// those before it.
void Writer::State::BlockBoundary()
{
    if (cellMode > 0) {
        Settle();
        AddBlank();
        return;
    }
    FlushLeaf();
}

// Writes the paragraph or heading gathered so far. The inline state is reset before the test for
// empty text, so a leaf that shows nothing leaves nothing behind for the next.
void Writer::State::FlushLeaf()
{
    Settle();
    // Spans still open end here and open again in the next block.
    for (auto it = opens.rbegin(); it != opens.rend(); ++it)
        CloseSpan(*it);
    std::string text = std::move(inlineText);
    inlineText.clear();
    const bool shows = std::exchange(inlineShows, false);
    closers.clear();
    lastCode.end = 0;
    // Spans that go on start at the front of the next block's text; entries with kNone have no
    // place in the text and keep it.
    for (Open& o : opens) {
        if (o.pos != kNone)
            o.pos = 0;
    }
    const std::size_t begin = text.find_first_not_of(std::string_view(" \n", 2));
    if (begin == std::string::npos)
        return;
    const std::size_t end = text.find_last_not_of(std::string_view(" \n", 2)) + 1;
    text = text.substr(begin, end - begin);
    if (heading > 0) {
        // An ATX heading is a single line, so hard breaks and kept spaces become plain spaces.
        for (char& c : text) {
            if (c == kBreak || c == kKeep)
                c = ' ';
        }
        // Markdown drops a run of '#' that closes a heading. The backslash goes before the run: "a
        // ##" becomes "a \##", and a text of only "##" becomes "\##".
        if (text.back() == '#') {
            const std::size_t run = text.find_last_not_of('#');
            text.insert(run == std::string::npos ? 0 : run + 1, 1, '\\');
        }
        WriteBlock({std::string(heading, '#') + " " + text}, shows);
        return;
    }
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t stop = text.find(kBreak, at);
        if (stop == std::string::npos)
            stop = text.size();
        std::string line = text.substr(at, stop - at);
        while (!line.empty() && line.front() == ' ')
            line.erase(0, 1);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) {
            EscapeLineStart(line);
            // A backslash at the end of a line is a hard break. It is added only once another line
            // with text follows, so breaks at the end of a paragraph leave none.
            if (!out.empty())
                out.back() += '\\';
            Fill(line, out);
        }
        at = stop + 1;
    }
    WriteBlock(out, shows);
    // Set after WriteBlock, which clears paragraphLast for each block it writes.
    paragraphLast = !out.empty();
    paragraphDepth = containers.size();
}

// Wraps one line at its spaces, counting characters rather than bytes. A word longer than the room
// stays whole on its own line, and spaces marked kKeep are no place to break.
void Writer::State::Fill(const std::string& line, std::vector<std::string>& out) const
{
    const std::size_t prefix = PrefixWidth();
    if (width == 0 || CharsOf(line) + prefix <= width) {
        out.push_back(line);
        return;
    }
    // With a width of 10 and a prefix of 4 there is room for 6. When the containers use up the
    // width the room is 1, which puts nearly every word on its own line but still ends.
    const std::size_t room = width > prefix + 1 ? width - prefix : 1;
    std::string current;
    std::size_t currentChars = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        const std::string_view word = std::string_view(line).substr(at, end - at);
        const std::size_t chars = CharsOf(word);
        if (current.empty()) {
            current = word;
            currentChars = chars;
        } else if (currentChars + 1 + chars <= room || BeginsBlock(word)) {
            // A word that would begin a block at the start of a line stays on this one, even past
            // the room.
            current += ' ';
            current += word;
            currentChars += 1 + chars;
        } else {
            out.push_back(std::move(current));
            current = word;
            currentChars = chars;
        }
        at = end + 1;
    }
    if (!current.empty())
        out.push_back(std::move(current));
}

// Must agree with what EmitLine writes: two characters for "> " and the indent for an item, so a
// quote in an item with indent 3 takes 5.
std::size_t Writer::State::PrefixWidth() const
{
    std::size_t n = 0;
    for (const Container& c : containers)
        n += c.quote ? 2 : c.indent;
    return n;
}

// The outermost item whose marker is not yet written. The pointer goes into containers and holds
// only until that vector changes.
const Writer::State::Container* Writer::State::FirstPendingItem() const
{
    for (const Container& c : containers) {
        if (!c.quote && c.markerPending)
            return &c;
    }
    return nullptr;
}

void Writer::State::WriteBlock(const std::vector<std::string>& block, bool words)
{
    if (block.empty())
        return;
    if (words) {
        for (Container& c : containers)
            c.shown = true;
    }
    const Container* item = FirstPendingItem();
    bool blank = needBlank;
    // Where an item begins, an empty line is wanted only before the first of a list that does not
    // interrupt; later items follow each other closely.
    if (needBlank && item)
        blank = item->firstInList && !item->interrupts;
    // The pointer difference is the item's index, which is the number of containers around it. A
    // paragraph at depth 0 before an item at index 0 passes; the text of the item before, at depth
    // 1, does not.
    if (item && paragraphLast && paragraphDepth <= static_cast<std::size_t>(item - containers.data())) {
        // Right after a paragraph's line (of a container the item is
        // in, not of the item before it), only a bullet or "1." with
        // text begins an item; any other would go on the paragraph.
        const bool canInterrupt =
            (item->marker[0] < '0' || item->marker[0] > '9' ||
             (item->marker.size() == 3 && item->marker[0] == '1')) &&
            !(block[0].empty() && item == &containers.back());
        blank = blank || !canInterrupt;
    }
    if (blank && !lines.empty() && lines.back().size() > 0)
        EmitLine({}, true);
    for (const std::string& line : block)
        EmitLine(line, false);
    needBlank = true;
    paragraphLast = false;
}

// Writes one line with its prefix, outermost container first. A marker goes out once, on the first
// line that is not blank, and later lines get its indent. A blank line leaves a pending marker
// waiting.
void Writer::State::EmitLine(std::string_view content, bool blank)
{
    std::string line;
    for (Container& c : containers) {
        if (c.quote) {
            line += "> ";
        } else if (c.markerPending && !blank) {
            line += c.marker;
            c.markerPending = false;
        } else if (!c.markerPending) {
            line.append(c.indent, ' ');
        }
    }
    // Kept spaces become real ones only here, after the wrapping that had to see them as part of a
    // word.
    for (const char c : content)
        line.push_back(c == kKeep ? ' ' : c);
    // Two spaces at the end of a line would be a hard break in Markdown. This also makes a blank
    // line in a quote ">" alone.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    lines.push_back(line);
}

// Writes the gathered preformatted text as a fenced block, or as inline text in a table cell. Line
// ends are made one kind first: "\r\n" and a lone '\r' each give one '\n'.
void Writer::State::WritePre()
{
    std::string text;
    text.reserve(preText.size());
    for (std::size_t i = 0; i < preText.size(); ++i) {
        if (preText[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < preText.size() && preText[i + 1] == '\n')
                ++i;
        } else {
            text.push_back(preText[i]);
        }
    }
    preText.clear();
    // HTML ignores a newline directly after the pre tag.
    if (!text.empty() && text.front() == '\n')
        text.erase(0, 1);
    // Noted before the trimming below, which would make a pre of only blanks look like an empty
    // one. The first gives a fence around two empty lines, the second gives nothing.
    const bool nothing = text.empty();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.find_first_not_of(" \t\n\f") == std::string::npos) {
        if (!nothing && cellMode == 0)
            WriteBlock({"```", std::string(), std::string(), "```"}, false);
        return;
    }
    // A pipe table's row is one line and cannot hold a fence, so the text joins the cell's other
    // text through OnText.
    if (cellMode > 0) {
        for (char& c : text) {
            if (IsBlank(c))
                c = ' ';
        }
        OnText(text);
        return;
    }
    // The fence must be longer than any run of backticks in the text, or that run could close it:
    // a text with three of them gets a fence of four.
    const std::string fence(std::max<std::size_t>(3, LongestRun(text, '`') + 1), '`');
    std::vector<std::string> block{fence + preLang};
    std::size_t at = 0;
    // Empty lines inside the text are kept; the trimming above has removed those at its end.
    while (at <= text.size()) {
        std::size_t stop = text.find('\n', at);
        if (stop == std::string::npos)
            stop = text.size();
        block.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    block.push_back(fence);
    WriteBlock(block);
}

} // namespace engine::markdown
