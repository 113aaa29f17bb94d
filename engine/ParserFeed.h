#pragma once
// How readable text gives a page to libxml2's push parser: in pieces that
// cut no tag, without the end tags of html and body (Readable.cpp).
#include "engine/ReadableLibraries.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::readable {

// The least piece of this thread (ScopedParserPiece), and a count of the
// parser's work (ParserWork).
std::size_t LeastPiece();
void CountWork(std::size_t bytes);

// Where a piece of `text` that would end at `end` ends instead so that no
// tag is cut: before a '<' among its last kWholeTag bytes that no '>'
// follows. The push parser of libxml2 2.9 reads a cut end tag of a script
// or a style ("</scri" + "pt>") as part of its content and then leaves out
// the page up to the next such end tag.
std::size_t PieceEnd(std::string_view text, std::size_t end);

// Gives text to the parser in pieces.
//
// libxml2 2.9 reads a tag, a comment, a script or a run of text only once
// it holds its end; until then each piece ends in a look-ahead for that
// end, which the next piece resumes where it stopped. In a run of text or
// a script that is right, but in a tag or a comment (where the parser
// waits at a '<') the resumed look-ahead forgets the quote of an attribute
// value it stopped in, and then never finds the end of the tag (so the
// parser would hold the rest of the page until the last piece), and it
// misses a "-->" cut after its "--". There it is restarted from the '<'
// (checkIndex = 0), which costs as much as the parser holds unread; the
// next piece is then made at least as big, so that it pays for the
// restart and a tag of any length (a 50 MB data: attribute) is read in
// time linear in its size. What is too short for a piece waits here.
class Feeder {
public:
    // `text` follows what was given before: to the parser now or later.
    void Give(const readable::Libraries& lib, htmlParserCtxtPtr parser, std::string_view text)
    {
        if (!waiting_.empty()) {
            // The waiting text with the start of `text`, cut where no tag is
            // cut, as one piece.
            std::size_t take = text.size();
            if (waiting_.size() + text.size() > want_)
                take = PieceEnd(text, want_ > waiting_.size() ? want_ - waiting_.size() : 0);
            waiting_.append(text.substr(0, take));
            text.remove_prefix(take);
            if (text.empty() && waiting_.size() < want_)
                return;
            Push(lib, parser, waiting_);
            waiting_.clear();
        }
        while (text.size() >= want_) {
            // The rest goes in one piece rather than leave less than a piece
            // to wait.
            const std::size_t end = text.size() >= 2 * want_ ? want_ : text.size();
            std::size_t n = PieceEnd(text, end);
            if (n == 0)
                n = end;
            Push(lib, parser, text.substr(0, n));
            text.remove_prefix(n);
        }
        waiting_.assign(text);
    }

    // What waits goes to the parser.
    void Flush(const readable::Libraries& lib, htmlParserCtxtPtr parser)
    {
        if (!waiting_.empty())
            Push(lib, parser, waiting_);
        waiting_ = std::string();
    }

private:
    // Below twice this, a piece fits the int that htmlParseChunk takes.
    static constexpr std::size_t kLargestPiece = std::size_t{1} << 29;

    void Push(const readable::Libraries& lib, htmlParserCtxtPtr parser, std::string_view piece)
    {
        lib.htmlParseChunk(parser, piece.data(), static_cast<int>(piece.size()), 0);
        CountWork(piece.size());
        want_ = piece_;
        xmlParserInputPtr input = parser->input;
        if (!input)
            return;
        // The HTML push parser keeps every byte pushed to it; what it has
        // read is let go here, between pieces, so a big page is not held
        // twice. The bytes it keeps move to the front, and where the
        // look-ahead stopped with them.
        const std::ptrdiff_t read = input->cur - input->base;
        const std::size_t unread = static_cast<std::size_t>(input->end - input->cur);
        if (read > static_cast<std::ptrdiff_t>(piece_)) {
            lib.xmlParserInputShrink(input);
            const std::ptrdiff_t moved = read - (input->cur - input->base);
            parser->checkIndex = parser->checkIndex > moved ? parser->checkIndex - moved : 0;
            if (moved > 0)
                CountWork(unread);
        }
        if (unread > 0 && *input->cur == '<') {
            parser->checkIndex = 0;
            want_ = std::clamp(unread, piece_, kLargestPiece);
            CountWork(unread);
        }
    }

    const std::size_t piece_ = LeastPiece();
    std::string waiting_;
    std::size_t want_ = piece_; // the least a piece holds
};

// Gives `text` to the parser without the end tags of html and body: after
// them libxml2 takes nothing but comments, while browsers show the text
// that follows (as in pages joined one after another). Unless `last`, what
// is cut by the end of the text is kept back and returned, to go before
// the next text: a tag (PieceEnd), or an end tag of html or body not yet
// closed, of which only its name and the byte after it are kept (the rest
// up to its '>' is left out anyway). When `last`, all goes to the parser.
std::string_view FeedWithoutEndTags(const Libraries& lib, htmlParserCtxtPtr parser, Feeder& feeder,
                                    std::string_view text, bool last);

} // namespace engine::readable
