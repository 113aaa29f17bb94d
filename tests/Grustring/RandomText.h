#pragma once
// Random texts for differential tests: short texts glued together from
// pieces that matter to the library's parsers (tag brackets, blank runs,
// line ends, zero and other control bytes, entity fragments, link and
// e-mail fragments) and single random bytes. Always driven by an rng with
// a fixed start value, so a failure repeats on every run.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testtext {

using namespace std::string_view_literals;

// The pieces used when a test names none. Entries holding a zero byte use
// the sv suffix so their length includes it.
inline const std::vector<std::string_view>& DefaultPieces()
{
    static const std::vector<std::string_view> pieces = {
        // tags and brackets
        "<", ">", "<>", "<b>", "</b>", "<a href=\"", "\">", "<!--", "-->",
        // blanks and other white space
        " ", "  ", "   ", "\t", "\r", "\n", "\r\n",
        // zero and control bytes, DEL and high bytes
        "\0"sv, "a\0b"sv, "\x01", "\x1f", "\x1b", "\x7f", "\x80", "\xa0", "\xff", "\xe0\xe1",
        // entities and their fragments
        "&", "&nbsp;", "&amp;", "&lt;", "&gt;", "&quot;", "&NBSP;", "&nb&nbsp;sp;",
        "amp;", "lt;", "gt;", "quot;", "nbsp;", "&nb", "sp;", "&amp", ";",
        // links and e-mail
        "@", ".", "/", "http://", "www.", "../", "mailto:", "HTTP://", ":", "?", "#",
        // ordinary words
        "a", "b", "x", "Z", "word", "mail", "com", "ru", "7",
    };
    return pieces;
}

// A text of up to `maxPieces` pieces; about one piece in eight is a single
// random byte instead of an entry of `pieces`.
inline std::string RandomText(std::mt19937& rng, std::size_t maxPieces,
                              const std::vector<std::string_view>& pieces = DefaultPieces())
{
    std::uniform_int_distribution<std::size_t> count(0, maxPieces);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out;
    for (std::size_t n = count(rng); n > 0; --n) {
        if (kind(rng) == 0)
            out += static_cast<char>(byte(rng));
        else
            out += pieces[pick(rng)];
    }
    return out;
}

// Runs `check(text)` on `runs` random texts from a fixed rng start value.
template <class Check>
void ForRandomTexts(std::uint32_t start, int runs, std::size_t maxPieces, Check check,
                    const std::vector<std::string_view>& pieces = DefaultPieces())
{
    std::mt19937 rng(start);
    for (int i = 0; i < runs; ++i)
        check(RandomText(rng, maxPieces, pieces));
}

} // namespace testtext
