#include "Grustring/Grustring.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Grustring {

// Parallel tables: TSym[k] is the character that HSym[k] stands for.
const std::string_view HSym[5] = {
    "&nbsp;", // blank
    "&amp;",  // ampersand
    "&lt;",   // less-than
    "&gt;",   // greater-than
    "&quot;", // double quotation mark
};
const std::string_view TSym[5] = {" ", "&", "<", ">", "\""};

namespace {

bool StartsAt(std::string_view s, std::size_t pos, std::string_view what)
{
    return s.substr(pos, what.size()) == what;
}

} // namespace

// ChangeHSym is defined as five replace-all passes in table order (&nbsp;,
// &amp;, &lt;, &gt;, &quot;), none of which searches its own output again.
// Only the &amp; pass makes new work for a later one: the '&' it leaves
// reads together with a directly following "lt;", "gt;" or "quot;".
// Everything else is a plain, non-overlapping match at an '&', so one pass
// that looks past at most one "&amp;" gives the same text.
AnsiString ChangeHSym(const AnsiString& text)
{
    const std::string_view s = text;
    AnsiString out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t amp = s.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(s.substr(pos));
            break;
        }
        out.append(s.substr(pos, amp - pos));
        if (StartsAt(s, amp, HSym[0])) {
            out += TSym[0];
            pos = amp + HSym[0].size();
            continue;
        }
        // The bytes that follow the '&' once "&amp;" has become one.
        const std::size_t rest = amp + (StartsAt(s, amp, HSym[1]) ? HSym[1].size() : 1);
        out += '&';
        pos = rest;
        for (std::size_t k = 2; k < 5; ++k) {
            const std::string_view name = HSym[k].substr(1); // "lt;", "gt;", "quot;"
            if (StartsAt(s, rest, name)) {
                out.back() = TSym[k][0];
                pos = rest + name.size();
                break;
            }
        }
    }
    return out;
}

namespace {

// What ChangeTSym writes for one byte of its input: the byte itself, or its
// entity. Entry 256 is for the second blank of a pair. The pieces are held
// in 8-byte slots so each is copied with one fixed-size move.
struct Piece {
    char bytes[8];
    std::uint8_t size;
};
constexpr std::size_t kPairBlank = 256;

constexpr std::array<Piece, 257> kTextToHtml = [] {
    std::array<Piece, 257> table{};
    for (std::size_t b = 0; b < 256; ++b)
        table[b] = {{static_cast<char>(b)}, 1};
    const auto set = [&table](std::size_t index, std::string_view piece) {
        for (std::size_t k = 0; k < piece.size(); ++k)
            table[index].bytes[k] = piece[k];
        table[index].size = static_cast<std::uint8_t>(piece.size());
    };
    set('&', "&amp;");
    set('<', "&lt;");
    set('>', "&gt;");
    set(kPairBlank, "&nbsp;"); // the first blank of the pair stays a blank
    return table;
}();

// Walks the text and hands the table entry of every byte to `use`. Pairs of
// blanks are taken from the left, so in a run of blanks every second one
// closes a pair.
template <class Use>
void ForEachPiece(std::string_view s, Use use)
{
    bool pairOpen = false;
    for (const char c : s) {
        const bool blank = c == ' ';
        const bool closesPair = blank && pairOpen;
        pairOpen = blank && !closesPair;
        use(kTextToHtml[closesPair ? kPairBlank : static_cast<unsigned char>(c)]);
    }
}

} // namespace

// The four passes of ChangeTSym (&, <, >, then pairs of blanks) never meet
// each other's output: no entity holds a blank, and the '&' of "&lt;" and
// "&gt;" comes after the '&' pass. One pass over the text does all four;
// a first pass measures the result so it is written in place.
AnsiString ChangeTSym(const AnsiString& text)
{
    std::size_t outSize = 0;
    ForEachPiece(text, [&outSize](const Piece& p) { outSize += p.size; });

    // Room for the last 8-byte move; cut off afterwards.
    AnsiString out(outSize + sizeof(Piece::bytes) - 1, '\0');
    char* o = out.data();
    ForEachPiece(text, [&o](const Piece& p) {
        std::memcpy(o, p.bytes, sizeof p.bytes);
        o += p.size;
    });
    out.resize(outSize);
    return out;
}

} // namespace Grustring
