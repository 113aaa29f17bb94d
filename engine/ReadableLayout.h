#pragma once
// The text layout of readable mode: running text, paragraphs, list items
// and preformatted blocks go in as events in page order, and come out as
// lines of UTF-8 filled word by word up to a width counted in characters.
// Used by ReadableHtmlToText; a class of its own so the layout rules can
// be tested without a parser.
#include "engine/OutputLines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::readable {

// What separates the next text from the text before it.
enum class Break { None = 0, Line = 1, Paragraph = 2 };

class Layout {
public:
    // `width` below 1 counts as 1.
    explicit Layout(std::int32_t width);

    // Running text (UTF-8). Outside a preformatted block, every run of blanks
    // (space, tab, CR, LF, form feed, no-break space) is one word gap; inside
    // one, every character is kept and a line break ends the line.
    void Text(std::string_view utf8);

    // The next text starts at least on a new line (or after a blank line).
    void RequestBreak(Break level);
    // A line break of its own (<br>): a second one in a row gives a blank line.
    void LineBreak();
    // A blank between table cells.
    void CellGap();

    // A list item: a new line that begins with `marker` ("* ", "1. ", ...)
    // indented two blanks for every list it is nested in beyond the first.
    void StartItem(std::string_view marker, std::size_t nesting);
    // The end of a list item: the next item follows on the next line.
    void EndItem();

    void StartPreformatted();
    void EndPreformatted();

    // The lines made so far, the last one finished; the layout starts over.
    LineText Finish();

private:
    void FlushWord();
    void PlaceWord(std::string_view word, std::size_t chars, bool gap);
    // Fills lines with the start of `word`, of `chars` characters, until no
    // more than `keep` of them are left (and counted in `chars`); the bytes
    // placed.
    std::size_t CutWord(std::string_view word, std::size_t& chars, std::size_t keep);
    // The lines of the word under way that no character after it can
    // change (a word longer than two lines is never held whole).
    void PlaceWordStart();
    void BeginContent();
    void EndLine();
    void PreChar(std::string_view ch);
    void WrapPreLine();

    std::size_t width_;
    LineText lines_;
    std::string line_;
    std::size_t lineChars_ = 0;
    bool lineHasText_ = false; // more than a marker or an indent
    std::string word_;
    std::size_t wordChars_ = 0;
    bool gapBefore_ = false;   // a blank stood before the word under way
    Break pending_ = Break::None;
    std::string marker_;       // the marker of an item whose text has not begun
    bool afterItem_ = false;   // an item has ended and no text followed
    int pre_ = 0;              // depth of preformatted blocks
    bool preStart_ = false;    // at the first character of a preformatted block
    bool afterCr_ = false;     // the last character in a preformatted block was CR
};

// True for a character of a script written without blanks between words
// (Chinese, Japanese kana, CJK punctuation and full-width forms): a line may
// break before and after it.
bool BreaksAround(char32_t c);

} // namespace engine::readable
