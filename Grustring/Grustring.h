#pragma once
// Grustring: the string utility library of Verdalo.
//
// Texts are counted byte strings (AnsiString): they may hold zero bytes,
// positions in contracts count from 1 and one character is one byte.
// Every function returns a new value and leaves its arguments alone, except
// the list-cleaning functions, which change the list they are given and
// return it. Upper- and lower-casing use the single-byte case mapping of the
// active code page (platform/CodePage.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/StringList.h"

namespace Grustring {

using AnsiString = std::string;
using StringList = platform::StringList;

// ---------------------------------------------------------------------------
// Short text: at most 255 bytes in a fixed 256-byte record, a length byte,
// the characters, then zero bytes to the end of the record.
// ---------------------------------------------------------------------------
struct ShortString {
    unsigned char bytes[256] = {};

    constexpr ShortString() = default;
    // Keeps at most the first 255 bytes of the text.
    constexpr ShortString(std::string_view s)
    {
        const std::size_t n = s.size() < 255 ? s.size() : 255;
        bytes[0] = static_cast<unsigned char>(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i + 1] = static_cast<unsigned char>(s[i]);
    }

    constexpr std::size_t size() const { return bytes[0]; }
    std::string_view view() const
    {
        return {reinterpret_cast<const char*>(bytes + 1), size()};
    }
    AnsiString str() const { return AnsiString(view()); }
    friend bool operator==(const ShortString& a, const ShortString& b)
    {
        return a.view() == b.view();
    }
};
static_assert(sizeof(ShortString) == 256);

// Builds a short text in Windows-1251 from UTF-8 source text, at compile
// time, so Russian names stay readable in the source. Only ASCII and the
// Cyrillic letters А..я, Ё, ё are accepted; anything else makes the
// initialiser fail to compile.
consteval ShortString Cp1251(std::u8string_view utf8)
{
    ShortString out;
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        const unsigned c = utf8[i];
        unsigned byte = 0;
        if (c < 0x80) {
            byte = c;
            i += 1;
        } else {
            if ((c & 0xE0) != 0xC0 || i + 1 >= utf8.size())
                throw "not a two-byte UTF-8 sequence";
            const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned>(utf8[i + 1]) & 0x3F);
            if (cp >= 0x410 && cp <= 0x44F)
                byte = cp - 0x410 + 0xC0;
            else if (cp == 0x401)
                byte = 0xA8;
            else if (cp == 0x451)
                byte = 0xB8;
            else
                throw "character outside the supported part of Windows-1251";
            i += 2;
        }
        if (n >= 255)
            throw "short text longer than 255 bytes";
        out.bytes[n + 1] = static_cast<unsigned char>(byte);
    }
    out.bytes[0] = static_cast<unsigned char>(n);
    return out;
}

// The none marker of the look-ups: the one-character text "0".
inline constexpr std::string_view kNone = "0";

// ---------------------------------------------------------------------------
// Tag and blank removal. A tag runs from a '<' to the first '>' after it;
// with no '>' it runs to the end of the text. A blank is byte 32 only.
// ---------------------------------------------------------------------------
AnsiString DeleteTag(const AnsiString& s);    // the text without its tags
AnsiString CopyTag(const AnsiString& s);      // only the tags, joined in order
AnsiString DeleteBlank(const AnsiString& s);  // every blank removed
AnsiString DelDoubBlank(const AnsiString& s); // every run of blanks -> one blank

// ---------------------------------------------------------------------------
// HTML entity substitution over the parallel tables HSym (entities) and
// TSym (characters): &nbsp; &amp; &lt; &gt; &quot;. Exact, case-sensitive.
// ---------------------------------------------------------------------------
extern const std::string_view HSym[5];
extern const std::string_view TSym[5];
AnsiString ChangeHSym(const AnsiString& s); // entities -> characters, table order
AnsiString ChangeTSym(const AnsiString& s); // & < > and blank pairs -> entities

// ---------------------------------------------------------------------------
// String-list clean-up. These change the list they are given.
// ---------------------------------------------------------------------------
StringList& DelBlankStrings(StringList& list); // blanks removed inside every line
StringList& DelEmpStrings(StringList& list);   // empty and all-blank lines removed
StringList& DeleteCopy(StringList& list);      // later repeats of a line removed
// Removes from `list` every line that occurs in `mask`; returns a copy of
// what is left.
StringList DelCopyMask(StringList& list, const StringList& mask);

// ---------------------------------------------------------------------------
// Case, abbreviation and transliteration.
// ---------------------------------------------------------------------------
extern const char LetInteger[10]; // "0123456789", no terminator
extern AnsiString EngLet;         // US keyboard layout, key for key with RusLet
extern AnsiString RusLet;         // Russian layout, Windows-1251

bool ToLetInteger(const AnsiString& s);                    // all decimal digits ("" is true)
AnsiString LargeLtterStr(const AnsiString& s, std::int32_t pos); // upper-cases position pos
AnsiString LargeStr(const AnsiString& s);                  // first char and every char after a blank
AnsiString AbbrevStr(const AnsiString& s);                 // upper-cased initials of the words
AnsiString SrtTotrS(const AnsiString& s);                  // reversed
AnsiString EngToRus(const AnsiString& s);                  // EngLet -> RusLet, position by position
AnsiString RusToEng(const AnsiString& s);                  // RusLet -> EngLet
std::int32_t SimStrPro(const AnsiString& first, const AnsiString& second); // 0..100

// ---------------------------------------------------------------------------
// Spam filtering: removes the control characters 0..31.
// ---------------------------------------------------------------------------
extern const char Spam[32]; // the 32 control characters, a zero byte among them
AnsiString DeleteSpam(const AnsiString& s);
AnsiString DeleteSpamA(const AnsiString& s); // same contract as DeleteSpam

// ---------------------------------------------------------------------------
// Link and e-mail extraction. Only "http://", "www." and "../" in small
// letters are recognised; comparisons "ignoring case" fold 'a'..'z' only.
// ---------------------------------------------------------------------------
extern const ShortString Arbits[20]; // attribute phrases dropped before links are looked for

StringList GetHtmlMail(const AnsiString& html);  // targets of "mailto:" anchors
StringList StrToMail(const AnsiString& text);    // e-mail addresses in running text
StringList GetHtmllink(const AnsiString& html);  // targets of anchors
AnsiString DelHttp(const AnsiString& s);         // without a leading "http://"
AnsiString CopyServer(const AnsiString& link);   // server part, or "0"
std::uint8_t CompareLink(const AnsiString& first, const AnsiString& second); // 0 same, 1 other, 3 path
ShortString GetExtLink(const AnsiString& link);  // file extension without '.', or "0"
AnsiString ConcatLink(const AnsiString& base, const AnsiString& link); // link resolved against base
AnsiString ExtractPath(const AnsiString& address); // folder part, ending in '/'

// ---------------------------------------------------------------------------
// Domain zones.
// ---------------------------------------------------------------------------
extern const ShortString zone[241];  // two-letter country codes, ascending
extern const ShortString state[241]; // Russian names (Windows-1251), parallel to zone
extern const ShortString Domain[14]; // generic zones

ShortString GetZone(const AnsiString& link);       // country code of the link's server, or "0"
ShortString ZoneToState(const ShortString& code);  // country name, or "0"

} // namespace Grustring
