// The plain tier of the HTML-to-text steps: the rows of the tag rules one
// after another, then one pass for tags and blanks, byte by byte. The fast
// tier (TransformsFast.cpp) must give the same text; tests run both.
#include "engine/TransformsTiers.h"

#include "engine/Transforms.h"

#include <cstring>

namespace engine::detail {

// Every tag (from a '<' to the next '>', or to the end) removed and every
// run of blanks made one blank, in place and in one pass: the same text as
// DelDoubBlank(DeleteTag(text)), since the blanks that removing a tag
// brings together are collapsed as they are met.
void StripTagsAndDoubleBlanks(std::string& text)
{
    char* const begin = text.data();
    const char* const end = begin + text.size();
    char* w = begin;
    bool afterBlank = false;
    for (const char* r = begin; r < end;) {
        const char c = *r;
        if (c == '<') {
            const char* close = static_cast<const char*>(std::memchr(r + 1, '>', static_cast<std::size_t>(end - r - 1)));
            r = close ? close + 1 : end;
            continue;
        }
        ++r;
        if (c == ' ') {
            if (afterBlank)
                continue;
            afterBlank = true;
        } else {
            afterBlank = false;
        }
        *w++ = c;
    }
    text.resize(static_cast<std::size_t>(w - begin));
}

void ApplyRulesPlain(std::string& whole, std::string_view ruleLine, std::optional<std::int32_t>& lastMatchPos)
{
    const std::string rule = RuleReplacement(ruleLine);
    std::string scratch;
    for (const TagRule& row : kTagRules)
        SubstituteInPlace(whole, row.pattern, row.pattern == "<hr>" ? std::string_view(rule) : row.replacement,
                          lastMatchPos, scratch);
    std::string().swap(scratch);
    StripTagsAndDoubleBlanks(whole);
}

std::string JoinedTextPlain(std::string bytes)
{
    char* const begin = bytes.data();
    char* const end = begin + bytes.size();
    char* w = begin;
    for (const char* r = begin; r < end; ++r) {
        const char c = *r;
        if (c == '\0')
            break;
        *w = c;
        w += c != '\r' && c != '\n';
    }
    bytes.resize(static_cast<std::size_t>(w - begin));
    return bytes;
}

JoinedCopy CopyJoinedPlain(std::string_view bytes, char* out)
{
    char* w = out;
    for (const char c : bytes) {
        if (c == '\0')
            return {static_cast<std::size_t>(w - out), true};
        *w = c;
        w += c != '\r' && c != '\n';
    }
    return {static_cast<std::size_t>(w - out), false};
}

} // namespace engine::detail
