#include "Grustring/Grustring.h"

// Each function here makes one left-to-right pass. Removing the first tag
// (or blank) and searching again from the start of the text would find the
// next one exactly where this pass finds it: everything before the cut is
// already clean, and a '<' that lies inside a removed tag is gone with it.

namespace Grustring {

namespace {

// Appends to `kept` the text outside the tags and to `tags` the tags
// themselves; either output may be null when the caller does not want it.
void SplitTags(std::string_view s, AnsiString* kept, AnsiString* tags)
{
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t open = s.find('<', pos);
        if (open == std::string_view::npos) {
            if (kept)
                kept->append(s.substr(pos));
            return;
        }
        if (kept)
            kept->append(s.substr(pos, open - pos));
        const std::size_t close = s.find('>', open + 1);
        // With no '>' the tag runs to the end of the text.
        const std::size_t end = close == std::string_view::npos ? s.size() : close + 1;
        if (tags)
            tags->append(s.substr(open, end - open));
        pos = end;
    }
}

} // namespace

AnsiString DeleteTag(const AnsiString& s)
{
    AnsiString out;
    out.reserve(s.size());
    SplitTags(s, &out, nullptr);
    return out;
}

AnsiString CopyTag(const AnsiString& s)
{
    AnsiString out;
    SplitTags(s, nullptr, &out);
    return out;
}

// The two blank filters below write every byte and advance past it only
// when it is kept: no branch depends on the text.

AnsiString DeleteBlank(const AnsiString& s)
{
    AnsiString out(s.size(), '\0');
    char* const o = out.data();
    std::size_t n = 0;
    for (const char c : s) {
        o[n] = c;
        n += c != ' ';
    }
    out.resize(n);
    return out;
}

AnsiString DelDoubBlank(const AnsiString& s)
{
    // A blank is dropped when the next byte is a blank too, so each run of
    // blanks keeps only its last one.
    const std::size_t size = s.size();
    if (size == 0)
        return {};
    const char* const in = s.data();
    AnsiString out(size, '\0');
    char* const o = out.data();
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        o[n] = in[i];
        n += !(in[i] == ' ' && in[i + 1] == ' ');
    }
    o[n++] = in[size - 1];
    out.resize(n);
    return out;
}

} // namespace Grustring
