#include "engine/ParserFeed.h"

#include "engine/PageCharset.h"
#include "engine/ReadableWork.h"

#include <cctype>
#include <utility>

namespace engine::readable {

namespace {

// Tags not longer than this are never cut by the end of a piece.
constexpr std::size_t kWholeTag = 256;

} // namespace

std::size_t PieceEnd(std::string_view text, std::size_t end)
{
    const std::size_t from = end > kWholeTag ? end - kWholeTag : 0;
    const std::size_t open = text.substr(from, end - from).rfind('<');
    if (open == std::string_view::npos)
        return end;
    return text.substr(from + open, end - from - open).find('>') == std::string_view::npos ? from + open : end;
}

namespace {

// The least piece (ScopedParserPiece) and the work so far (ParserWork).
thread_local std::size_t t_parserPiece = 64 * 1024;
thread_local std::uint64_t t_parserWork = 0;

bool IsEndTagName(std::string_view text, std::size_t name)
{
    return StartsWithNoCase(text, name, "html") || StartsWithNoCase(text, name, "body");
}

} // namespace

std::size_t LeastPiece() { return t_parserPiece; }

void CountWork(std::size_t bytes) { t_parserWork += bytes; }

std::uint64_t ParserWork() { return t_parserWork; }

ScopedParserPiece::ScopedParserPiece(std::size_t bytes) : previous_(std::exchange(t_parserPiece, bytes)) {}

ScopedParserPiece::~ScopedParserPiece() { t_parserPiece = previous_; }

std::string_view FeedWithoutEndTags(const Libraries& lib, htmlParserCtxtPtr parser, Feeder& feeder,
                                    std::string_view text, bool last)
{
    std::size_t from = 0;
    for (std::size_t at = 0; (at = text.find("</", at)) != std::string_view::npos;) {
        const std::size_t name = at + 2;
        if (IsEndTagName(text, name) &&
            (name + 4 == text.size() || !std::isalnum(static_cast<unsigned char>(text[name + 4])))) {
            const std::size_t close = text.find('>', name);
            if (close == std::string_view::npos) {
                if (last)
                    break;
                feeder.Give(lib, parser, text.substr(from, at - from));
                return text.substr(at, std::min(text.size(), name + 5) - at);
            }
            feeder.Give(lib, parser, text.substr(from, at - from));
            from = at = close + 1;
            continue;
        }
        at = name;
    }
    // The '>' of a skipped end tag stands before `from`, so no tag that is
    // kept back begins before it.
    const std::size_t end = last ? text.size() : std::max(PieceEnd(text, text.size()), from);
    feeder.Give(lib, parser, text.substr(from, end - from));
    if (last)
        feeder.Flush(lib, parser);
    return text.substr(end);
}

} // namespace engine::readable
