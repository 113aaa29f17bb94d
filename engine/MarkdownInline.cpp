// The inline text of a block: text escaped, code spans, emphasis, links,
// images and hard line breaks.
#include "engine/MarkdownWriter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine::markdown {

void Writer::State::SettleText()
{
    if (pending.empty())
        return;
    const char last = LastWritten();
    if (pending.front() == ' ' && (last == 0 || last == ' ' || last == kBreak))
        pending.erase(0, 1);
    if (!pending.empty())
        CheckLastCloser(pending);
    inlineShows = inlineShows || ShowsWords(pending);
    inlineText += Escaped(pending, last, pipes);
    pending.clear();
}

void Writer::State::SettleCode()
{
    if (codeText.empty())
        return;
    std::string text = std::move(codeText);
    codeText.clear();
    const std::size_t lead = text.find_first_not_of(' ');
    if (lead == std::string::npos) {
        AddBlank();
        return;
    }
    const std::size_t tail = text.size() - 1 - text.find_last_not_of(' ');
    inlineShows = inlineShows || ShowsWords(text);
    if (lead > 0)
        AddBlank();
    std::string code = text.substr(lead, text.size() - lead - tail);
    // A code span right after another would make one run of their
    // backticks: the two are written as one. An emphasis that begins
    // between them begins before both instead: its delimiter between
    // them would be taken back if it closed before a letter, and the
    // backticks would meet again. (A link between them keeps its '['
    // there: they never meet.)
    const auto between = [this](const Open& o) {
        return o.pos != kNone && o.pos > lastCode.begin && o.pos <= lastCode.end;
    };
    const bool linkBetween =
        std::any_of(opens.begin(), opens.end(), [&](const Open& o) { return o.kind == Kind::Link && between(o); });
    if (lead == 0 && lastCode.end != 0 && lastCode.end == inlineText.size() && !linkBetween) {
        for (Open& o : opens) {
            if (between(o))
                o.pos = lastCode.begin;
        }
        inlineText.resize(lastCode.begin);
        code = lastCode.text + code;
    }
    lastCode.begin = inlineText.size();
    inlineText += CodeSpan(code, pipes);
    lastCode.end = inlineText.size();
    lastCode.text = code;
    if (tail > 0)
        inlineText.push_back(' ');
}

void Writer::State::AddBlank()
{
    if (!inlineText.empty() && inlineText.back() != ' ' && inlineText.back() != kBreak)
        inlineText.push_back(' ');
}

void Writer::State::Settle()
{
    SettleText();
    SettleCode();
}

void Writer::State::OpenSpan(Kind kind, std::string dest)
{
    Settle();
    // Emphasis inside the same emphasis, or a link inside a link, is
    // written as its content only.
    for (const Open& o : opens) {
        if (o.kind == kind && o.pos != kNone) {
            opens.push_back({kind, kNone, std::string()});
            return;
        }
    }
    // (A closing delimiter just before stays to be checked: the span's
    // own delimiter cannot follow it, so its content does.)
    opens.push_back({kind, inlineText.size(), std::move(dest)});
}

void Writer::State::CheckLastCloser(const std::string& next)
{
    const bool closes = IsBlank(next[0]) || IsAsciiPunct(next[0]) || BlankAt(next, 0) > 0;
    while (!closes && !closers.empty() && closers.back().end == inlineText.size()) {
        const Closer last = closers.back();
        closers.pop_back();
        const std::size_t d = last.length;
        const std::size_t closer = inlineText.size() - d;
        inlineText.erase(closer, d);
        inlineText.erase(last.from, d);
        auto shifted = [&](std::size_t pos) {
            return pos - (pos >= closer + d ? d : 0) - (pos >= last.from + d ? d : 0);
        };
        for (Open& o : opens) {
            if (o.pos != kNone)
                o.pos = shifted(o.pos);
        }
        for (Closer& c : closers) {
            c.from = shifted(c.from);
            c.end = shifted(c.end);
        }
        lastCode.end = 0;
    }
    closers.clear();
}

std::size_t Writer::State::BlankAt(const std::string& text, std::size_t at)
{
    if (text[at] == ' ' || text[at] == kBreak)
        return 1;
    return text.compare(at, 2, "\xC2\xA0") == 0 ? 2 : 0; // a no-break space
}

std::size_t Writer::State::BlankBefore(const std::string& text, std::size_t at)
{
    if (text[at - 1] == ' ' || text[at - 1] == kBreak)
        return 1;
    return at >= 2 && text.compare(at - 2, 2, "\xC2\xA0") == 0 ? 2 : 0;
}

void Writer::State::CloseSpan(const Open& open)
{
    if (open.pos == kNone || open.pos > inlineText.size())
        return;
    std::size_t from = open.pos;
    while (from < inlineText.size() && BlankAt(inlineText, from) > 0)
        from += BlankAt(inlineText, from);
    std::size_t to = inlineText.size();
    while (to > from && BlankBefore(inlineText, to) > 0)
        to -= BlankBefore(inlineText, to);
    if (to == from)
        return; // nothing shown: no link, no emphasis
    if (open.kind == Kind::Link) {
        inlineText.insert(to, "]" + open.dest);
        inlineText.insert(from, "[");
        closers.clear(); // a closing delimiter before "]" closes
        EscapeBang(from);
        return;
    }
    std::string_view delimiter = open.kind == Kind::Em ? "*" : open.kind == Kind::Strong ? "**" : "~~";
    // An opening delimiter between a letter and a punctuation mark opens
    // nothing: the text is then left plain.
    const char before = from > 0 ? inlineText[from - 1] : ' ';
    const char first = inlineText[from];
    if (IsAsciiPunct(first) && !IsBlank(before) && before != kKeep && !IsAsciiPunct(before))
        return;
    // Right after another delimiter, the two would make one run.
    if ((before == '*' || before == '~' || before == '_') && !EscapedAt(from - 1))
        return;
    // Between two punctuation marks a '*' could close an emphasis
    // around this one (its '*' is written when it ends): '_' cannot.
    const bool inEmphasis = std::any_of(opens.begin(), opens.end(), [&](const Open& o) {
        return &o != &open && o.pos != kNone && (o.kind == Kind::Em || o.kind == Kind::Strong);
    });
    if (open.kind != Kind::Strike && inEmphasis && IsAsciiPunct(before) && IsAsciiPunct(first))
        delimiter = open.kind == Kind::Em ? "_" : "__";
    inlineText.insert(to, delimiter);
    inlineText.insert(from, delimiter);
    const std::size_t d = delimiter.size();
    // (A closing '_' before a letter closes nothing either.)
    if (!IsAsciiPunct(inlineText[to + d - 1]) && delimiter[0] != '_') {
        closers.clear();
        return;
    }
    // Those closed right before this one stay to be checked with it: the
    // closing delimiters that end where the next begins, up to this one's
    // (an emphasis closed inside one that closed right before).
    std::size_t edge = to;
    std::vector<Closer> chain;
    for (auto it = closers.rbegin(); it != closers.rend() && it->end == edge; ++it) {
        chain.insert(chain.begin(), *it);
        edge = it->end - it->length;
    }
    closers = std::move(chain);
    for (Closer& c : closers) {
        c.from += c.from >= from ? d : 0;
        c.end += d;
    }
    closers.push_back({from, d, to + 2 * d});
}

bool Writer::State::EscapedAt(std::size_t at) const
{
    std::size_t slashes = 0;
    while (at > slashes && inlineText[at - 1 - slashes] == '\\')
        ++slashes;
    return slashes % 2 == 1;
}

void Writer::State::EscapeBang(std::size_t at)
{
    if (at == 0 || inlineText[at - 1] != '!')
        return;
    std::size_t slashes = 0;
    while (at >= 2 + slashes && inlineText[at - 2 - slashes] == '\\')
        ++slashes;
    if (slashes % 2 == 1)
        return;
    inlineText.insert(at - 1, 1, '\\');
    for (Open& o : opens) {
        if (o.pos != kNone && o.pos >= at)
            ++o.pos;
    }
    lastCode.end = 0;
    closers.clear();
}

void Writer::State::Image(const Attrs& a)
{
    Settle();
    lastCode.end = 0;
    closers.clear();
    const std::size_t at = inlineText.size();
    inlineText += "![";
    inlineText += Escaped(Collapsed(a.alt), '[', pipes);
    inlineText += "]";
    inlineText += Destination(ResolvedUrl(base, a.url), a.hasTitle ? &a.title : nullptr, pipes);
    EscapeBang(at);
}

void Writer::State::HardBreak()
{
    if (heading > 0 || cellMode > 0) {
        Settle();
        AddBlank();
        return;
    }
    Settle();
    while (!inlineText.empty() && inlineText.back() == ' ')
        inlineText.pop_back();
    if (inlineText.empty())
        return;
    if (inlineText.back() == kBreak) {
        BlockBoundary(); // a blank line: a new paragraph
        return;
    }
    inlineText.push_back(kBreak);
}

} // namespace engine::markdown
