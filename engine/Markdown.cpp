// The events of a page as Markdown: each start, end and text goes to the
// part of the writer it is for; the writer of Markdown.h around them.
#include "engine/Markdown.h"

#include "engine/MarkdownWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine::markdown {

// Turns a page's events into writing steps. Writer counts the depth of elements and drops those
// left out with all they hold; what remains goes to State. There an outermost table is not written
// as it comes: its events are kept until its end, when WriteTable takes them together. Other
// events go on at once through OnStart, OnEnd and OnText, which keep the stacks of containers,
// lists and open spans and collect text until a boundary writes it. Finish closes what the page
// left open, gives the lines and resets both classes for another page.
void Writer::State::Start(std::string_view name, readable::Attributes attributes)
{
    const Kind kind = KindOf(name);
    const std::uint8_t level = kind == Kind::Heading ? static_cast<std::uint8_t>(name[1] - '0') : 0;
    if (keeping) {
        Keep(Kept::Type::Start, kind, level, NeedsAttrs(kind) ? AttrsOf(kind, name, attributes) : Attrs());
        return;
    }
    if (kind == Kind::Table && cellMode == 0) {
        keeping = true;
        keptTables = 0;
        Keep(Kept::Type::Start, kind, level, Attrs());
        return;
    }
    OnStart(kind, level, NeedsAttrs(kind) ? AttrsOf(kind, name, attributes) : Attrs());
}

// The end of a table is kept before the count is looked at, so the kept events are complete when
// WriteTable runs. With a table inside a table the count goes 1, 2, 1, 0, and only the outer end
// writes.
void Writer::State::End(std::string_view name)
{
    const Kind kind = KindOf(name);
    if (keeping) {
        Keep(Kept::Type::End, kind, 0, Attrs());
        if (keptTables == 0)
            WriteTable();
        return;
    }
    OnEnd(kind);
}

void Writer::State::Text(std::string_view text)
{
    if (keeping) {
        Kept k;
        // A kept text is a place and a length in the one buffer keptText, not a view, since the
        // buffer may move as it grows.
        k.type = Kept::Type::Text;
        k.text = keptText.size();
        k.size = text.size();
        keptText.append(text);
        kept.push_back(k);
        return;
    }
    OnText(text);
}

// Records one event of a table being kept. Nested tables are counted here, for starts and ends
// alike, so Start, End and Finish can tell from keptTables whether the outermost one is still
// open.
void Writer::State::Keep(Kept::Type type, Kind kind, std::uint8_t level, Attrs attrs)
{
    Kept k;
    k.type = type;
    k.kind = kind;
    k.level = level;
    if (kind == Kind::Table)
        type == Kept::Type::Start ? ++keptTables : --keptTables;
    if (type == Kept::Type::Start && NeedsAttrs(kind)) {
        keptAttrs.push_back(std::move(attrs));
        // The size after the push is the index plus one: the first attributes get 1, so 0 is never
        // given to an event that has some.
        k.attrs = static_cast<std::uint32_t>(keptAttrs.size());
    }
    kept.push_back(k);
}

void Writer::State::OnStart(Kind kind, std::uint8_t level, const Attrs& a)
{
    // Inside the head only the title and the base matter; the other elements there must not cause
    // a block boundary or open a span.
    if (inHead > 0 && kind != Kind::Title && kind != Kind::Base)
        return;
    switch (kind) {
    case Kind::Head:
        ++inHead;
        break;
    case Kind::Title:
        inTitle = true;
        title.clear();
        break;
    case Kind::Base:
        // The first base with a URL holds. One given earlier through SetBase also counts, as both
        // ways set baseSet.
        if (a.hasUrl && !baseSet)
            SetBase(a.url);
        break;
    case Kind::Block:
    case Kind::TablePart:
    case Kind::Row:
    case Kind::Cell:
    case Kind::Caption:
    case Kind::Table:
        BlockBoundary();
        break;
    case Kind::Heading:
        // The boundary comes before the level is set: text still waiting from before the heading
        // would otherwise be written as part of it.
        BlockBoundary();
        if (cellMode == 0)
            heading = level;
        break;
    case Kind::Quote:
        BlockBoundary();
        if (cellMode == 0)
            {
                Container quote;
                quote.quote = true;
                containers.push_back(quote);
            }
        break;
    case Kind::List:
        BlockBoundary();
        if (cellMode == 0) {
            ListState list;
            list.ordered = a.ordered;
            // CommonMark takes at most nine digits in a list number and no sign, so a start of -5
            // becomes 0.
            list.next = std::clamp(a.start, 0L, 999999999L);
            // No line was written since the last list ended, at the same container depth. Markdown
            // would read two such lists as one unless the delimiter changes, so "1." is followed
            // by "1)".
            const bool adjacent = listEndLine == lines.size() && listEndDepth == containers.size();
            if (a.ordered) {
                list.delimiter = adjacent && lastDelimiter == '.' ? ')' : '.';
            } else {
                // Not the bullet of a list just ended (the two would be
                // one), nor that of the item whose marker begins the
                // same line ("- - -" would be a rule).
                const char outer = !containers.empty() && !containers.back().quote &&
                                           containers.back().markerPending
                                       ? containers.back().marker[0]
                                       : 0;
                // Three bullets are enough, since at most two are ruled out: with '-' as the outer
                // marker and '*' just used, the loop ends on '+'.
                for (const char bullet : {'-', '*', '+'}) {
                    list.delimiter = bullet;
                    if (bullet != outer && !(adjacent && bullet == lastDelimiter))
                        break;
                }
            }
            // lists and itemsInList grow and shrink together; the last entry of each belongs to
            // the innermost list.
            lists.push_back(list);
            itemsInList.push_back(0);
        }
        break;
    case Kind::Item:
        BlockBoundary();
        if (cellMode == 0)
            StartItem();
        break;
    case Kind::Pre:
        // Only the outermost pre starts a new text; one nested in it adds to the same block.
        if (pre++ == 0) {
            BlockBoundary();
            preText.clear();
            preLang = LanguageOf(a.cls);
        }
        break;
    case Kind::Code:
        // In a pre, a code element writes no span. It may only name the language, if the pre named
        // none and no text came before it.
        if (pre > 0) {
            if (preLang.empty() && Collapsed(preText).empty())
                preLang = LanguageOf(a.cls);
        } else if (code++ == 0) {
            // Text before the code is settled first, as the code's own text gathers in another
            // buffer and would lose its place after it.
            SettleText();
        }
        break;
    case Kind::Em:
    case Kind::Strong:
    case Kind::Strike:
        if (pre == 0)
            OpenSpan(kind, {});
        break;
    case Kind::Link:
        if (pre == 0) {
            if (!a.hasUrl) {
                // A link without a URL writes nothing but still takes an entry, so that its end
                // removes this one and not the span around it.
                opens.push_back({kind, kNone, std::string()});
                break;
            }
            const std::string url = ResolvedUrl(base, a.url);
            OpenSpan(kind, Destination(url, a.hasTitle ? &a.title : nullptr, pipes));
        }
        break;
    case Kind::Image:
        if (pre == 0 && a.hasUrl)
            Image(a);
        break;
    case Kind::Br:
        if (pre > 0)
            preText.push_back('\n');
        else
            HardBreak();
        break;
    case Kind::Hr:
        BlockBoundary();
        // Underscores are no list bullet, and unlike "---" they cannot turn a paragraph line above
        // them into a heading.
        if (cellMode == 0)
            WriteBlock({"___"}, false);
        break;
    case Kind::Inline:
        break;
    }
}

void Writer::State::OnEnd(Kind kind)
{
    if (inHead > 0 && kind != Kind::Head && kind != Kind::Title && kind != Kind::Base)
        return;
    switch (kind) {
    case Kind::Head:
        --inHead;
        break;
    case Kind::Title:
        // The title is written as a block of its own. inTitle is cleared first, or OnText would
        // add the title to itself, and inHead is 0 for the while, or OnText would drop it.
        if (inTitle) {
            inTitle = false;
            const int head = std::exchange(inHead, 0);
            BlockBoundary();
            OnText(title);
            BlockBoundary();
            inHead = head;
        }
        break;
    case Kind::Block:
    case Kind::TablePart:
    case Kind::Row:
    case Kind::Cell:
    case Kind::Caption:
    case Kind::Table:
        BlockBoundary();
        break;
    case Kind::Heading:
        // The reverse of the start: the boundary must write the gathered text while the level is
        // still set.
        BlockBoundary();
        heading = 0;
        break;
    case Kind::Quote:
        BlockBoundary();
        // Only a quote is taken off, so an end that comes out of order cannot remove a list item's
        // container.
        if (cellMode == 0 && !containers.empty() && containers.back().quote)
            containers.pop_back();
        break;
    case Kind::List:
        BlockBoundary();
        if (cellMode == 0 && !lists.empty()) {
            // What the next list needs to see whether it follows directly. The boundary above has
            // already written the last item's text, so the line count is final.
            lastDelimiter = lists.back().delimiter;
            lists.pop_back();
            itemsInList.pop_back();
            listEndLine = lines.size();
            listEndDepth = containers.size();
            needBlank = true;
        }
        break;
    case Kind::Item:
        BlockBoundary();
        if (cellMode == 0)
            EndItem();
        break;
    case Kind::Pre:
        // pre is back at 0 before WritePre runs. In a table cell that method passes its text to
        // OnText, which would put it back into preText if pre were still above 0.
        if (pre > 0 && --pre == 0)
            WritePre();
        break;
    case Kind::Code:
        if (pre == 0 && code > 0 && --code == 0)
            SettleCode();
        break;
    case Kind::Em:
    case Kind::Strong:
    case Kind::Strike:
    case Kind::Link:
        // The innermost span is closed without comparing kinds, so ends must come in nesting
        // order. Waiting text and code are settled first because they belong inside the span.
        if (pre == 0 && !opens.empty()) {
            SettleText();
            SettleCode();
            CloseSpan(opens.back());
            opens.pop_back();
        }
        break;
    case Kind::Base:
    case Kind::Image:
    case Kind::Br:
    case Kind::Hr:
    case Kind::Inline:
        break;
    }
}

// Sends text to the one place open for it: the title, nowhere in the rest of the head, a pre as it
// stands, or else code or paragraph text with its blanks collapsed.
void Writer::State::OnText(std::string_view text)
{
    if (inTitle) {
        title.append(text);
        return;
    }
    if (inHead > 0)
        return;
    if (pre > 0) {
        preText.append(text);
        return;
    }
    std::string& to = code > 0 ? codeText : pending;
    for (const char c : text) {
        if (IsBlank(c)) {
            // Looks at what the buffer already ends with, so a run of blanks split over two calls
            // still gives one space.
            if (to.empty() || to.back() != ' ')
                to.push_back(' ');
        } else if (c == kKeep) {
            // kKeep is the writer's own mark, made a space when a line is written; one that comes
            // from the page is replaced so the two cannot be confused.
            to.append(kReplacement);
        } else {
            to.push_back(c);
        }
    }
}

void Writer::State::SetBase(std::string_view href)
{
    base = std::string(href);
    baseSet = true;
}

// Ends whatever is still open, in the order table, pre, code, paragraph. A table cut off two
// levels deep gets two ends, so WriteTable sees a balanced list.
LineText Writer::State::Finish()
{
    if (keeping) {
        while (keptTables > 0)
            Keep(Kept::Type::End, Kind::Table, 0, Attrs());
        WriteTable();
    }
    pre = 0;
    if (!preText.empty())
        WritePre();
    code = 0;
    FlushLeaf();
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // The lines are copied out before the state is replaced by a new one, which takes over nothing
    // but the width.
    LineText out;
    for (const std::string& line : lines)
        out.push_back(line);
    *this = State(static_cast<std::int32_t>(width));
    return out;
}
Writer::Writer(std::int32_t width) : s_(std::make_unique<State>(width)) {}

// Defined here, where State is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
Writer::~Writer() = default;

// Depth is counted for skipped elements too, so the right end can be found by number. If an
// element at depth 4 is left out, its children are 5 and deeper, and only the end at depth 4
// resumes writing. A second title is left out the same way.
void Writer::Start(std::string_view name, readable::Attributes attributes)
{
    ++depth_;
    if (skipFrom_ != 0)
        return;
    if (readable::LeftOut(name, attributes) || (name == "title" && titleSeen_)) {
        skipFrom_ = depth_;
        return;
    }
    if (name == "title")
        titleSeen_ = true;
    s_->Start(name, attributes);
}

void Writer::End(std::string_view name)
{
    // The depth before the decrement is that of the element now ending. The end of the skipped
    // element itself is not passed on, as its start was not.
    const int depth = depth_--;
    if (skipFrom_ != 0) {
        if (depth == skipFrom_)
            skipFrom_ = 0;
        return;
    }
    s_->End(name);
}

void Writer::Text(std::string_view utf8)
{
    if (skipFrom_ == 0)
        s_->Text(utf8);
}

void Writer::SetBase(std::string_view href) { s_->SetBase(href); }

LineText Writer::Finish()
{
    depth_ = 0;
    skipFrom_ = 0;
    titleSeen_ = false;
    return s_->Finish();
}

// The writer learns the base before the event goes on to next_. Attributes are name and value
// pairs ended by a null name. A base without an href does not set seen_, so a later one can still
// count.
void BaseWatch::Start(std::string_view name, readable::Attributes attributes)
{
    if (!seen_ && name == "base" && attributes) {
        for (readable::Attributes a = attributes; a[0]; a += 2) {
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), "href") == 0 && a[1]) {
                writer_.SetBase(reinterpret_cast<const char*>(a[1]));
                seen_ = true;
                break;
            }
        }
    }
    next_.Start(name, attributes);
}

} // namespace engine::markdown
