// The fast tier's joining of lines: every CR and LF closed up, up to the
// first zero byte, sixteen bytes at a time with SSE2 where the build has it.
// It gives the text of the plain tier (TransformsPlain.cpp); tests run both.
#include "engine/Sse2Scans.h"
#include "engine/TransformsTiers.h"

#include <string>
#include <string_view>

namespace engine::detail {

#if VERDALO_SSE2_SCANS
namespace {
// Where the CRs, LFs and zero bytes of a block stand (bit i for byte i).
unsigned LineBreakStops(__m128i block)
{
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                       _mm_cmpeq_epi8(block, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
} // namespace
#endif

std::string JoinedTextFast(std::string bytes)
{
    // Close up over every CR and LF, in place, up to the first zero byte.
    char* const begin = bytes.data();
    char* const end = begin + bytes.size();
    char* w = begin;
    char* r = begin;
#if VERDALO_SSE2_SCANS
    // Sixteen bytes at a time. The writing never runs ahead of the reading:
    // a block is written whole where that loses only bytes already read
    // (the break bytes before it have made room, or nothing has moved yet).
    while (end - r >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        const unsigned found = LineBreakStops(block);
        if (found == 0) {
            // The usual block: its step does not wait for its bytes.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
            w += 16;
            r += 16;
            continue;
        }
        const auto keep = static_cast<std::size_t>(__builtin_ctz(found));
        if (w == r || w + 16 <= r + keep) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
            w += keep;
        } else {
            for (std::size_t i = 0; i < keep; ++i)
                *w++ = r[i];
        }
        r += keep;
        if (*r == '\0') {
            bytes.resize(static_cast<std::size_t>(w - begin));
            return bytes;
        }
        ++r; // past one break byte; the next block finds the rest
    }
#endif
    for (; r < end; ++r) {
        const char c = *r;
        if (c == '\0')
            break;
        *w = c;
        w += c != '\r' && c != '\n';
    }
    bytes.resize(static_cast<std::size_t>(w - begin));
    return bytes;
}

JoinedCopy CopyJoinedFast(std::string_view bytes, char* out)
{
    const char* r = bytes.data();
    const char* const end = r + bytes.size();
    char* w = out;
#if VERDALO_SSE2_SCANS
    // Sixteen bytes at a time, each block stored whole: the output never
    // runs ahead of the input, so a block always fits in `out`. A break
    // byte keeps the bytes before it and the next block starts after it.
    while (end - r >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), block);
        const unsigned found = LineBreakStops(block);
        if (found == 0) {
            w += 16;
            r += 16;
            continue;
        }
        const auto keep = static_cast<std::size_t>(__builtin_ctz(found));
        w += keep;
        r += keep;
        if (*r == '\0')
            return {static_cast<std::size_t>(w - out), true};
        ++r;
    }
#endif
    for (; r < end; ++r) {
        const char c = *r;
        if (c == '\0')
            return {static_cast<std::size_t>(w - out), true};
        *w = c;
        w += c != '\r' && c != '\n';
    }
    return {static_cast<std::size_t>(w - out), false};
}

} // namespace engine::detail
