#pragma once
// The state of a page's Markdown as it is written (Markdown.h's Writer):
// the events of the page come in, the inline text of the block under way
// grows, and blocks go out as lines inside their containers (quotes and
// list items). Each group of its functions is defined in the file its
// banner names.
#include "engine/Markdown.h"
#include "engine/MarkdownElements.h"
#include "engine/MarkdownSyntax.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::markdown {

struct Writer::State {
    explicit State(std::int32_t w) : width(w > 0 ? static_cast<std::size_t>(w) : 0) {}

    // An element of a table kept until the table ends (a table is written
    // only once it is known whether it holds data or lays out blocks).
    struct Kept {
        enum class Type : std::uint8_t { Start, End, Text } type = Type::Text;
        Kind kind = Kind::Inline;
        std::uint8_t level = 0;
        std::uint32_t attrs = 0;   // Start: index in keptAttrs + 1, 0: none
        std::size_t text = 0;      // Text: offset in keptText
        std::size_t size = 0;
    };
    struct Container {
        bool quote = false;
        std::string marker;     // an item's marker ("- ", "12. ")
        std::size_t indent = 0; // an item's width of marker
        bool markerPending = false;
        bool firstInList = false;
        bool interrupts = false; // may follow its list's parent's text without a blank line
        std::size_t lists = 0;   // an item's: the lists open when it began
        bool ownList = false;    // an item outside any list: the list it began
        bool shown = false;      // text of it written (readable text then shows its marker)
        long number = 0;         // an item's number (ordered lists)
        char delimiter = 0;      // and the delimiter of its marker
    };
    // The item that ended last at a depth of containers.
    struct Sibling {
        std::size_t lists = kNone; // the lists open when it began
        long next = 0;             // the number Markdown gives the item after it
        char delimiter = 0;
        std::size_t line = kNone; // the lines written when it ended
    };
    struct ListState {
        bool ordered = false;
        long next = 1;
        char delimiter = '-';
    };
    struct Open {
        Kind kind;
        std::size_t pos; // where its content begins in `inline_`; kNone: written as nothing
        std::string dest; // a link's destination and title
    };
    struct Cell {
        std::string text;
        bool empty = false;
    };
    static Cell EmptyCell()
    {
        Cell cell;
        cell.empty = true;
        return cell;
    }

    // --- the events (Markdown.cpp) -------------------------------------------

    void Start(std::string_view name, readable::Attributes attributes);
    void End(std::string_view name);
    void Text(std::string_view text);
    void Keep(Kept::Type type, Kind kind, std::uint8_t level, Attrs attrs);
    void OnStart(Kind kind, std::uint8_t level, const Attrs& a);
    void OnEnd(Kind kind);
    void OnText(std::string_view text);

    // --- inline text (MarkdownInline.cpp) ------------------------------------

    char LastWritten() const { return inlineText.empty() ? 0 : inlineText.back(); }

    void SettleText();
    void SettleCode();
    void AddBlank();

    // Text and code under way are written; a code span open goes on after.
    void Settle();
    void OpenSpan(Kind kind, std::string dest);

    // An emphasis whose closing delimiter follows a punctuation mark closes
    // only before a blank or a punctuation mark: before the letter `next`,
    // it is taken back and its content left plain. So are those it closed
    // right after (their closing delimiters then meet the letter too).
    void CheckLastCloser(const std::string& next);

    static std::size_t BlankAt(const std::string& text, std::size_t at);
    static std::size_t BlankBefore(const std::string& text, std::size_t at);

    // Writes the delimiters of `open` around its content so far.
    void CloseSpan(const Open& open);

    // True when the character at `at` is escaped by a backslash.
    bool EscapedAt(std::size_t at) const;

    // A '!' written just before a '[' at `at` would make it an image.
    void EscapeBang(std::size_t at);

    void Image(const Attrs& a);
    void HardBreak();

    // --- blocks (MarkdownBlocks.cpp) -----------------------------------------

    // The text under way ends its block; inside a table cell, a blank.
    void BlockBoundary();
    void FlushLeaf();

    // Appends the lines of `line` filled to the width, never broken before
    // a word that would begin a block.
    void Fill(const std::string& line, std::vector<std::string>& out) const;

    std::size_t PrefixWidth() const;

    // The outermost item whose marker is still to be written: the line
    // written next begins with its marker (and those of items inside it).
    const Container* FirstPendingItem() const;

    // Writes a block's lines, after a blank line where blocks need one;
    // `words`: it shows text that readable text shows (not a rule, an
    // image or no-break spaces, say).
    void WriteBlock(const std::vector<std::string>& block, bool words = true);

    void EmitLine(std::string_view content, bool blank);
    void WritePre();

    // --- list items (MarkdownLists.cpp) --------------------------------------

    void StartItem();
    void EndItem();

    // --- tables (MarkdownTable.cpp) ------------------------------------------

    void WriteTable();

    // A table whose cells hold blocks (or that has a single cell) lays them
    // out: its cells are written as the blocks they hold. So does one with
    // text outside its cells (a caption, say) between cells with text: a
    // pipe table could not give them in the page's order.
    static bool LaysOutBlocksOf(const std::vector<Kept>& events, const std::string& text);

    void ReplayKept(const Kept& k, const Attrs& a, const std::string& text);

    // --- the page (Markdown.cpp) ---------------------------------------------

    void SetBase(std::string_view href);
    LineText Finish();

    std::size_t width;
    std::vector<std::string> lines;
    bool needBlank = false;
    std::vector<Container> containers;
    std::vector<ListState> lists;
    std::vector<Sibling> siblings;
    bool paragraphLast = false; // the last line written is a paragraph's
    std::size_t paragraphDepth = 0; // the containers it is in
    std::vector<int> itemsInList;
    std::size_t listEndLine = kNone;
    std::size_t listEndDepth = 0;
    char lastDelimiter = '-';

    std::string inlineText; // the block under way, in Markdown
    bool inlineShows = false; // it holds text that readable text shows (not only an image or blanks)
    std::string pending;    // its text not yet escaped
    std::string codeText;   // a code span's text under way
    std::vector<Open> opens;
    struct Closer {
        std::size_t from = 0;   // where its opening delimiter stands
        std::size_t length = 0; // of each delimiter
        std::size_t end = 0;    // the end of its closing delimiter
    };
    std::vector<Closer> closers; // after punctuation, at the end of `inlineText`, innermost first
    struct CodeWritten {
        std::size_t begin = 0, end = 0; // the last code span in `inlineText`; end 0: none
        std::string text;
    } lastCode;
    int code = 0;
    int heading = 0;
    int cellMode = 0;
    bool pipes = false; // inside a table cell: '|' is escaped

    int pre = 0;
    std::string preText;
    std::string preLang;

    int inHead = 0;
    bool inTitle = false;
    std::string title;
    std::string base;
    bool baseSet = false;

    bool keeping = false;
    int keptTables = 0;
    std::vector<Kept> kept;
    std::string keptText;
    std::vector<Attrs> keptAttrs;
};

} // namespace engine::markdown
