#include "engine/Transforms.h"

#include "engine/LargePages.h"
#include "engine/TransformsTiers.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine {

namespace {

constexpr std::size_t npos = std::string::npos;

// The left-to-right replacement used when the replacement contains the
// pattern: searching again from the start would find the pattern inside
// every replacement it has just made and never end, so each occurrence of
// the original text is replaced once and the replaced text is not searched.
void ReplaceOnce(std::string& text, std::string_view pattern, std::string_view replacement,
                 std::optional<std::int32_t>& lastMatchPos)
{
    std::string out;
    out.reserve(text.size());
    std::string_view in = text;
    std::size_t pos = 0;
    for (std::size_t j = in.find(pattern); j != npos; j = in.find(pattern, pos)) {
        out.append(in, pos, j - pos);
        lastMatchPos = static_cast<std::int32_t>(out.size() + 1);
        out.append(replacement);
        pos = j + pattern.size();
    }
    out.append(in.substr(pos));
    text = std::move(out);
}

} // namespace

// Replaces every occurrence of `pattern` in `text` the way a search that
// restarts from the beginning after each replacement does, in one pass.
//
// The text under work is out + in[pos..]: `out` is what has been examined
// and holds no occurrence of the pattern. The earliest occurrence of the
// whole text therefore either lies inside the unread input (found with an
// ordinary forward search) or crosses the border between `out` and the
// input. A replacement goes to the end of `out`; since it may form a new
// occurrence with the last bytes before it, the tail of `out` from
// (match position - pattern length + 1) is searched again (replaceAt), and
// then the border (straddle). Each step replaces the earliest occurrence of
// the text as it then stands, which is what the restarting search does.
// Returns false (and leaves `text` alone) when the pattern does not occur.
bool detail::SubstituteInPlace(std::string& text, std::string_view pattern, std::string_view replacement,
                       std::optional<std::int32_t>& lastMatchPos, std::string& scratch)
{
    const std::size_t m = pattern.size();
    if (m == 0)
        return false;
    std::size_t j = std::string_view(text).find(pattern);
    if (j == npos)
        return false;
    if (replacement.find(pattern) != npos) {
        ReplaceOnce(text, pattern, replacement, lastMatchPos);
        return true;
    }

    const std::string_view in = text;
    std::string out = std::move(scratch); // a buffer that has been used before costs no new pages
    out.clear();
    detail::ReserveLarge(out, replacement.size() > m ? in.size() + in.size() / m * (replacement.size() - m) / 4
                                                     : in.size());
    std::size_t pos = 0;

    // Replaces the occurrence at out[s..] (the whole match inside `out`, any
    // bytes after it moved back in behind the replacement), then repairs
    // the tail until `out` holds no occurrence again.
    auto replaceAt = [&](std::size_t s) {
        for (;;) {
            lastMatchPos = static_cast<std::int32_t>(s + 1);
            std::string rest = out.substr(s + m);
            out.resize(s);
            out.append(replacement);
            out.append(rest);
            const std::size_t from = s >= m - 1 ? s - (m - 1) : 0;
            const std::size_t next = std::string_view(out).find(pattern, from);
            if (next == npos)
                return;
            s = next;
        }
    };

    // An occurrence that starts in the last m-1 bytes of `out` and ends in
    // the input: moves its input bytes into `out` and replaces it. Returns
    // false when there is none.
    auto straddle = [&]() {
        const std::size_t have = std::min(out.size(), m - 1);
        for (std::size_t b = out.size() - have; b < out.size(); ++b) {
            const std::size_t inOut = out.size() - b;
            const std::size_t fromIn = m - inOut;
            if (in.size() - pos < fromIn)
                continue;
            if (std::memcmp(out.data() + b, pattern.data(), inOut) == 0 &&
                std::memcmp(in.data() + pos, pattern.data() + inOut, fromIn) == 0) {
                out.append(in, pos, fromIn);
                pos += fromIn;
                replaceAt(b);
                return true;
            }
        }
        return false;
    };

    for (;;) {
        out.append(in, pos, j - pos);
        pos = j + m;
        out.append(pattern);
        replaceAt(out.size() - m);
        while (straddle()) {
        }
        j = in.find(pattern, pos);
        if (j == npos)
            break;
    }
    out.append(in.substr(pos));
    scratch = std::move(text);
    text = std::move(out);
    return true;
}

Substitution SubstituteAllTracked(std::string_view subject, std::string_view pattern,
                                  std::string_view replacement)
{
    Substitution result{std::string(subject), std::nullopt};
    std::string scratch;
    detail::SubstituteInPlace(result.text, pattern, replacement, result.lastMatchPos, scratch);
    return result;
}

std::string SubstituteAll(std::string_view subject, std::string_view pattern, std::string_view replacement)
{
    return SubstituteAllTracked(subject, pattern, replacement).text;
}

} // namespace engine
