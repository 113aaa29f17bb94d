// Tables: kept until they end, then written as a pipe table or as the
// blocks they lay out.
#include "engine/MarkdownWriter.h"

#include <algorithm>
#include <cstddef>

namespace engine::markdown {

// Turns the events kept for one table into output, either as a pipe table or, when LaysOutBlocksOf
// says so, as the blocks its cells hold. The kept events are first moved into locals, because
// replaying them through ReplayKept may start keeping an inner table in the same members and call
// this again for it. For a pipe table, cell content goes through the ordinary event handlers into
// inlineText and is taken from there at each cell edge, so every row is gathered before a line is
// written.
void Writer::State::WriteTable()
{
    // Must be off before the replay below: ReplayKept tests it to choose between keeping an event
    // and acting on it.
    keeping = false;
    std::vector<Kept> events = std::move(kept);
    std::string text = std::move(keptText);
    std::vector<Attrs> attrs = std::move(keptAttrs);
    kept.clear();
    keptText.clear();
    keptAttrs.clear();
    static const Attrs kNoAttrs;
    // The index is stored plus one, so 0 can mean no attributes: attrs 3 is attrs[2].
    auto attrsOf = [&](const Kept& k) -> const Attrs& { return k.attrs ? attrs[k.attrs - 1] : kNoAttrs; };
    if (LaysOutBlocksOf(events, text)) {
        // The outer table's own elements stand for blocks; a table
        // inside is kept and written in its turn.
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Kept& k = events[i];
            // The first and last events are the outer table's own start and end; replaying that
            // start would begin keeping the table again.
            if (i == 0 || i + 1 == events.size()) {
                BlockBoundary();
                continue;
            }
            ReplayKept(k, attrsOf(k), text);
        }
        return;
    }
    // Text before the table has to leave inlineText first, or it would run into the first cell's.
    BlockBoundary();
    ++cellMode;
    std::vector<std::vector<Cell>> rows;
    // A cell with rowspan 3 puts 2 in its columns, and each later row takes one off as it places
    // an empty cell there.
    std::vector<int> carried; // rows a cell above still spans, by column
    std::string lead;         // a caption and text outside the cells, before them
    std::string trail;        // and after them (in page order)
    bool inCell = false;
    std::size_t cellAt = 0; // the column of the cell under way
    // Takes the inline text gathered so far, trimmed. Spans still open are closed innermost first
    // so that the cell's delimiters balance, and stay in `opens` to go on in the next cell.
    auto takeInline = [&]() {
        Settle();
        for (auto it = opens.rbegin(); it != opens.rend(); ++it)
            CloseSpan(*it);
        std::string t = std::move(inlineText);
        inlineText.clear();
        inlineShows = false;
        // These hold offsets into the text just moved out, so they go with it; open spans now
        // begin at 0 of the next text.
        closers.clear();
        lastCode.end = 0;
        for (Open& o : opens) {
            if (o.pos != kNone)
                o.pos = 0;
        }
        // A pipe table's row is a single line, so a hard break becomes a blank.
        for (char& c : t) {
            if (c == kBreak)
                c = ' ';
        }
        const std::size_t b = t.find_first_not_of(' ');
        if (b == std::string::npos)
            return std::string();
        return t.substr(b, t.find_last_not_of(' ') + 1 - b);
    };
    // Called at every edge of a row, cell, caption or table part. Text found outside a cell goes
    // to `lead` while there is no row yet, and to `trail` after that.
    auto endCell = [&]() {
        std::string t = takeInline();
        if (inCell && !rows.empty()) {
            rows.back()[cellAt].text = std::move(t);
        } else if (!t.empty()) {
            std::string& to = rows.empty() ? lead : trail;
            if (!to.empty())
                to += ' ';
            to += t;
        }
        inCell = false;
        pipes = false;
    };
    // Fills columns taken from above until the first free one: with carried {2, 0} an empty row
    // gets one empty cell, carried becomes {1, 0}, and the next cell lands in column 1.
    auto fillCarried = [&](std::vector<Cell>& row) {
        while (row.size() < carried.size() && carried[row.size()] > 0) {
            --carried[row.size()];
            row.push_back(EmptyCell());
        }
    };
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        const Kept& k = events[i];
        const bool start = k.type == Kept::Type::Start;
        if (k.type == Kept::Type::Text) {
            OnText(std::string_view(text).substr(k.text, k.size));
            continue;
        }
        switch (k.kind) {
        case Kind::Row:
            endCell();
            if (start) {
                rows.emplace_back();
                fillCarried(rows.back());
            } else if (!rows.empty()) {
                std::vector<Cell>& row = rows.back();
                // Spans to the right of the row's last cell are counted down too, or they would
                // reach one row too far. With one cell and carried {0, 0, 1} the row grows to
                // three cells.
                for (std::size_t c = row.size(); c < carried.size(); ++c) {
                    if (carried[c] > 0) {
                        --carried[c];
                        row.resize(c + 1, EmptyCell());
                    }
                }
            }
            break;
        case Kind::Cell:
            endCell();
            if (start) {
                // A cell outside any row still needs one to stand in.
                if (rows.empty())
                    rows.emplace_back();
                std::vector<Cell>& row = rows.back();
                fillCarried(row);
                const Attrs& a = attrsOf(k);
                const std::size_t column = row.size();
                cellAt = column;
                row.push_back(Cell());
                // The text stays in the first column; colspan 3 adds two empty cells after it.
                for (int s = 1; s < a.colspan; ++s)
                    row.push_back(EmptyCell());
                if (a.rowspan > 1) {
                    if (carried.size() < row.size())
                        carried.resize(row.size(), 0);
                    for (std::size_t c = column; c < row.size(); ++c)
                        carried[c] = a.rowspan - 1;
                }
                inCell = true;
                pipes = true;
            }
            break;
        case Kind::Caption:
        case Kind::TablePart:
            endCell();
            break;
        default:
            start ? OnStart(k.kind, k.level, attrsOf(k)) : OnEnd(k.kind);
            break;
        }
    }
    endCell();
    --cellMode;
    std::size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    if (!lead.empty()) {
        EscapeLineStart(lead);
        WriteBlock({lead});
    }
    auto writeTrail = [&] {
        if (!trail.empty()) {
            EscapeLineStart(trail);
            WriteBlock({trail});
        }
    };
    if (columns == 0) {
        writeTrail();
        return;
    }
    std::vector<std::string> block;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line = "|";
        // Short rows are padded to the widest one, so all lines have the same number of columns.
        for (std::size_t c = 0; c < columns; ++c) {
            line += ' ';
            if (c < rows[r].size())
                line += rows[r][c].text;
            line += " |";
        }
        block.push_back(std::move(line));
        // A pipe table needs its delimiter row right after the first row, which so becomes the
        // heading whatever its cells were.
        if (r == 0) {
            std::string rule = "|";
            for (std::size_t c = 0; c < columns; ++c)
                rule += " --- |";
            block.push_back(std::move(rule));
        }
    }
    WriteBlock(block);
    writeTrail();
}

// Decides in one pass over the events, returning at the first sign of layout. Text outside the
// cells counts only when it comes after the first row or cell began and a later cell shows
// something; a caption before the rows or text after the last filled cell can go into `lead` or
// `trail`.
bool Writer::State::LaysOutBlocksOf(const std::vector<Kept>& events, const std::string& text)
{
    int tables = 0;
    std::size_t cells = 0;
    bool begun = false, inCell = false, textBetween = false;
    for (const Kept& k : events) {
        const bool shows =
            (k.type == Kept::Type::Text &&
             std::any_of(text.begin() + static_cast<std::ptrdiff_t>(k.text),
                         text.begin() + static_cast<std::ptrdiff_t>(k.text + k.size), [](char c) { return !IsBlank(c); })) ||
            (k.type == Kept::Type::Start && k.kind == Kind::Image);
        if (shows) {
            if (inCell && textBetween)
                return true;
            textBetween = textBetween || (!inCell && begun);
        }
        if (k.kind == Kind::Row || k.kind == Kind::Cell || k.kind == Kind::Caption || k.kind == Kind::TablePart) {
            // Any of these edges leaves the cell; only a cell's start enters one.
            inCell = k.type == Kept::Type::Start && k.kind == Kind::Cell;
            begun = begun || (k.type == Kept::Type::Start && (k.kind == Kind::Row || k.kind == Kind::Cell));
        }
        if (k.type != Kept::Type::Start)
            continue;
        switch (k.kind) {
        case Kind::Table:
            // The first is the table itself, so a second one is nested.
            if (++tables > 1)
                return true;
            break;
        case Kind::Heading: case Kind::Pre: case Kind::Quote: case Kind::List: case Kind::Hr: case Kind::Item:
            return true;
        case Kind::Cell:
            ++cells;
            break;
        default:
            break;
        }
    }
    return cells < 2;
}

// Passes one kept event on: into the buffer again while an inner table is being kept, otherwise to
// its handler. `text` must not be keptText itself, which is filled again meanwhile.
void Writer::State::ReplayKept(const Kept& k, const Attrs& a, const std::string& text)
{
    switch (k.type) {
    case Kept::Type::Text:
        if (keeping)
            Text(std::string_view(text).substr(k.text, k.size));
        else
            OnText(std::string_view(text).substr(k.text, k.size));
        return;
    case Kept::Type::Start:
        if (keeping) {
            Keep(Kept::Type::Start, k.kind, k.level, a);
        } else if (k.kind == Kind::Table) {
            keeping = true;
            keptTables = 0;
            // The table's own attributes are not needed, since WriteTable never reads those of the
            // first event.
            Keep(Kept::Type::Start, k.kind, k.level, Attrs());
        } else {
            OnStart(k.kind, k.level, a);
        }
        return;
    case Kept::Type::End:
        if (keeping) {
            Keep(Kept::Type::End, k.kind, 0, Attrs());
            // Checked after the end is kept, so that WriteTable finds the table's end as the last
            // event.
            if (keptTables == 0)
                WriteTable();
        } else {
            OnEnd(k.kind);
        }
        return;
    }
}

} // namespace engine::markdown
