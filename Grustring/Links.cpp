#include "Grustring/Grustring.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "Grustring/LinkParts.h"
#include "platform/CodePage.h"

namespace Grustring {

using namespace std::string_view_literals;

// Attribute phrases dropped from the lower-cased, quote-free tags before the
// anchors are read, so that "<a target=_blank href=x>" reads "<a href=x>".
constexpr ShortString Arbits[20] = {
    "\r"sv,               // 1 carriage return
    "\n"sv,               // 2 line feed
    "target=_new"sv,      // 3
    "target=new"sv,       // 4
    "target=_blank"sv,    // 5
    "target=blank"sv,     // 6
    "target=_parent"sv,   // 7
    "target=parent"sv,    // 8
    "target=_self"sv,     // 9
    "target=self"sv,      // 10
    "target=_top"sv,      // 11
    "target=top"sv,       // 12
    "class=_copyright"sv, // 13
    "class=copyright"sv,  // 14
    "class=_top"sv,       // 15
    "class=top"sv,        // 16
    "class=_linkint"sv,   // 17
    "class=linkint"sv,    // 18
    "class=_submenu"sv,   // 19
    "class=submenu"sv,    // 20
};

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kWww = "www.";

// Address characters of e-mail addresses: ASCII letters, digits, '-', '.',
// '_' and '@'.
bool IsAddressChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '@';
}

// Each phrase of Arbits in table order, each one deleted wherever it occurs
// (also where a deletion forms it anew) before the next is looked at.
std::string DeleteArbits(std::string text)
{
    for (const ShortString& phrase : Arbits)
        text = detail::DeleteEvery(text, phrase.view());
    return text;
}

std::string WithoutQuotes(std::string text)
{
    std::erase(text, '"');
    return text;
}

// Without the characters 0..32 at both ends.
std::string_view TrimControls(std::string_view s)
{
    auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && isControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isControl(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The occurrences of one phrase are deleted in the order "first occurrence
// first". All occurrences have the phrase's length, so the first one to start
// is also the first one to end: copying the text into `out` and dropping the
// phrase whenever `out` ends with it deletes the same occurrences, including
// those formed by joining what stood before and after an earlier deletion.
std::string detail::DeleteEvery(std::string_view text, std::string_view phrase)
{
    if (phrase.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    const std::size_t m = phrase.size();
    for (const char c : text) {
        out.push_back(c);
        if (c == phrase.back() && out.size() >= m && std::string_view(out).substr(out.size() - m) == phrase)
            out.resize(out.size() - m);
    }
    return out;
}

// Same idea as DeleteEvery: `kept` holds the text before the scan position
// and never holds the opener, so the first opener of the whole text is found
// when `kept` comes to end with it. The opener holds no '>', so its '>' is
// the first one in the unread rest. Deleting opener..'>' may join the end of
// `kept` with the rest into a new opener; the scan goes on from there.
platform::StringList detail::CutEntries(std::string_view text, std::string_view opener)
{
    platform::StringList entries;
    std::string kept;
    const std::size_t m = opener.size();
    std::size_t i = 0;
    while (i < text.size()) {
        kept.push_back(text[i++]);
        if (kept.size() < m || std::string_view(kept).substr(kept.size() - m) != opener)
            continue;
        kept.resize(kept.size() - m);
        // After CopyTag the text is made of whole tags, but an unclosed last
        // tag is kept up to the end of the text, so no '>' may follow: the
        // entry then runs to the end.
        const std::size_t close = std::min(text.find('>', i), text.size());
        entries.emplace_back(text.substr(i, close - i));
        i = std::min(close + 1, text.size());
    }
    return entries;
}

StringList GetHtmlMail(const AnsiString& html)
{
    std::string text = platform::LowerCase(CopyTag(html));
    text = DeleteSpam(text);
    text = WithoutQuotes(std::move(text));
    text = DeleteArbits(std::move(text));
    text = DeleteBlank(text);
    return detail::CutEntries(text, "<ahref=mailto:");
}

// Each '@' of the text in turn: the address characters that end at it, the
// '@' and the address characters after it (at most 255 in all) make a
// candidate; then that '@' is deleted, which joins the run before it with
// the run after it for the next '@'. `run` follows the address characters
// that end at the scan position with the '@'s already deleted; only its first
// 255 matter, as a longer run leaves no room for the '@' in the candidate.
StringList StrToMail(const AnsiString& text)
{
    StringList mails;
    std::string run;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '@') {
            if (!IsAddressChar(c))
                run.clear();
            else if (run.size() < 255)
                run.push_back(c);
            continue;
        }
        if (run.size() >= 255)
            continue;
        std::string candidate = run;
        candidate.append(text, i, 255 - run.size());
        const std::size_t at = run.size();
        std::size_t end = at;
        while (IsAddressChar(candidate[end]) && end + 1 < candidate.size())
            ++end;
        if (!IsAddressChar(candidate[end]))
            --end;
        candidate.resize(end + 1);
        // A local part, a domain part and a '.' after the '@' that is not the
        // last character.
        const bool hasDot = candidate.find('.', at) < candidate.size() - 1;
        if (at > 0 && candidate.size() > at + 1 && hasDot)
            mails.push_back(std::move(candidate));
    }
    return mails;
}

StringList GetHtmllink(const AnsiString& html)
{
    std::string text = DeleteSpam(CopyTag(html));
    text = WithoutQuotes(std::move(text));
    text = platform::LowerCase(text);
    text = DeleteArbits(std::move(text));
    text = DelDoubBlank(text);
    StringList links;
    for (const std::string& entry : detail::CutEntries(text, "<a href=")) {
        // Mail addresses, scripts and in-page or query-only targets are not links.
        if (!entry.empty() && "@&?\\#+"sv.find(entry.front()) != std::string_view::npos)
            continue;
        const std::string_view link = detail::CutAt(TrimControls(entry), "# ");
        if (detail::StartsWith(link, "javascript:") || detail::StartsWith(link, "mailto:"))
            continue;
        links.emplace_back(link);
    }
    return links;
}

AnsiString DelHttp(const AnsiString& s)
{
    return detail::StartsWith(s, kHttp) ? s.substr(kHttp.size()) : s;
}

AnsiString CopyServer(const AnsiString& link)
{
    if (link.empty())
        return {};
    if (detail::StartsWith(link, kHttp) || detail::StartsWith(link, kWww))
        return AnsiString(detail::CutAt(DelHttp(link), "/"));
    // Without a scheme or "www." only a name with two dots passes for a
    // server; anything else is a relative path.
    const std::string_view head = detail::CutAt(link, "/");
    if (std::count(head.begin(), head.end(), '.') >= 2)
        return AnsiString(head);
    return AnsiString(kNone);
}

std::uint8_t CompareLink(const AnsiString& first, const AnsiString& second)
{
    if (detail::StartsWith(first, "/"))
        return 3;
    AnsiString a = first;
    AnsiString b = second;
    if (detail::StartsWith(a, kHttp) || detail::StartsWith(b, kHttp)) {
        a = AnsiString(detail::CutAt(DelHttp(a), "/"));
        b = AnsiString(detail::CutAt(DelHttp(b), "/"));
        if (detail::EqualIgnoringCase(a, b))
            return 0;
    }
    a = DelHttp(a);
    b = DelHttp(b);
    // Only a "www." in small letters is dropped, and only where it stands.
    std::string_view x = a;
    std::string_view y = b;
    if (detail::StartsWith(x, kWww))
        x.remove_prefix(kWww.size());
    if (detail::StartsWith(y, kWww))
        y.remove_prefix(kWww.size());
    return detail::EqualIgnoringCase(detail::CutAt(x, "/"), detail::CutAt(y, "/")) ? 0 : 1;
}

ShortString GetExtLink(const AnsiString& link)
{
    const std::string_view extension = detail::Extension(link).substr(0, 255);
    if (extension.empty())
        return ShortString(kNone);
    const std::string_view rest = detail::CutAt(extension.substr(1), "#?/");
    // A link that ends in a zone names a server, not a file.
    if (rest.empty() || detail::IsKnownZone(platform::UpperCase(rest)))
        return ShortString(kNone);
    return ShortString(rest);
}

AnsiString ExtractPath(const AnsiString& address)
{
    std::string_view d = address;
    if (!d.empty() && d.back() == '/')
        d.remove_suffix(1);
    const std::size_t last = d.find_last_of("./");
    // A last segment with a dot is a file name and goes; anything else is a
    // folder and stays.
    if (last != std::string_view::npos && d[last] == '.' && d.find('/') != std::string_view::npos)
        return AnsiString(d.substr(0, d.rfind('/', last) + 1));
    AnsiString path(d);
    path += '/';
    return path;
}

AnsiString ConcatLink(const AnsiString& base, const AnsiString& link)
{
    if (link == base || detail::StartsWith(link, kHttp) || detail::StartsWith(link, kWww))
        return link;
    std::string_view rest = link;
    if (detail::StartsWith(rest, "../")) {
        const AnsiString folder = ExtractPath(base);
        std::string_view d = std::string_view(folder).substr(0, folder.size() - 1);
        // Each "../" climbs one folder; nothing stops the climb at the
        // server, and a text without '/' stays as it is.
        bool canClimb = true;
        while (detail::StartsWith(rest, "../")) {
            rest.remove_prefix(3);
            if (!canClimb)
                continue;
            const std::size_t slash = d.rfind('/');
            if (slash == std::string_view::npos)
                canClimb = false;
            else
                d = d.substr(0, slash);
        }
        AnsiString resolved(d);
        resolved += '/';
        resolved += rest;
        return resolved;
    }
    // A first segment ending in a zone is a server written without "http://".
    const std::string_view extension = detail::Extension(detail::CutAt(rest, "/"));
    if (!extension.empty() && detail::IsKnownZone(platform::UpperCase(extension.substr(1))))
        return link;
    if (detail::StartsWith(rest, "/"))
        rest.remove_prefix(1);
    return ExtractPath(base) + AnsiString(rest);
}

} // namespace Grustring
