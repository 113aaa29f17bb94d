#include "engine/PageCharset.h"

#include "engine/ReadableLibraries.h"
#include "platform/CodePage.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

// An iconv name for a charset label of a page, or "" when iconv has none.
// The labels the web reads as another charset are mapped to it.
std::string CharsetForLabel(std::string label)
{
    for (char& c : label)
        c = AsciiLower(c);
    if (label == "utf-8" || label == "utf8" || label.rfind("utf-16", 0) == 0 || label == "unicode")
        return std::string(kUtf8Name); // a page that says UTF-16 in its own bytes is not UTF-16
    if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii" ||
        label == "iso8859-1" || label == "l1" || label == "windows-1252" || label == "cp1252")
        return "WINDOWS-1252";
    if (label == "gb2312" || label == "gbk" || label == "x-gbk" || label == "gb_2312-80" || label == "euc-cn")
        return "GB18030";
    if (label == "x-sjis" || label == "shift-jis" || label == "sjis" || label == "ms_kanji")
        return "SHIFT_JIS";
    const iconv_t cd = ::iconv_open("UTF-8", label.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    ::iconv_close(cd);
    return label;
}

namespace {

// The charset a <meta charset> or <meta http-equiv ... content="...;
// charset=..."> among the first bytes of the page declares, or "".
std::string DeclaredCharset(std::string_view bytes)
{
    const std::string_view head = bytes.substr(0, 16 * 1024);
    for (std::size_t at = 0; (at = head.find('<', at)) != std::string_view::npos; ++at) {
        if (!StartsWithNoCase(head, at + 1, "meta"))
            continue;
        const std::size_t close = head.find('>', at);
        const std::string_view tag = head.substr(at, close == std::string_view::npos ? head.size() - at : close - at);
        for (std::size_t c = 0; c + 7 <= tag.size(); ++c) {
            if (!StartsWithNoCase(tag, c, "charset"))
                continue;
            std::size_t p = c + 7;
            while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\n' || tag[p] == '\r'))
                ++p;
            if (p >= tag.size() || tag[p] != '=')
                continue;
            ++p;
            while (p < tag.size() && (tag[p] == ' ' || tag[p] == '"' || tag[p] == '\'' || tag[p] == '\t'))
                ++p;
            std::size_t q = p;
            while (q < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[q])) || tag[q] == '-' ||
                                      tag[q] == '_' || tag[q] == ':' || tag[q] == '.'))
                ++q;
            if (q > p) {
                std::string charset = CharsetForLabel(std::string(tag.substr(p, q - p)));
                if (!charset.empty())
                    return charset;
            }
        }
    }
    return {};
}

std::string DetectedCharset(std::string_view bytes)
{
    const readable::Libraries& lib = readable::ReadableLibraries();
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(lib.uchardet_new(),
                                                                                           lib.uchardet_delete);
    const std::string_view sample = bytes.substr(0, 1 << 20);
    lib.uchardet_handle_data(detector.get(), sample.data(), sample.size());
    lib.uchardet_data_end(detector.get());
    const char* name = lib.uchardet_get_charset(detector.get());
    std::string charset = name && *name ? CharsetForLabel(name) : std::string();
    return charset.empty() ? "WINDOWS-1252" : charset;
}

} // namespace

bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = platform::CharacterLength(platform::CodePage::Utf8, p, end);
        if (n == 1)
            return false;
        p += n;
    }
    return true;
}

// The bytes of `text` with every byte that begins no well-formed UTF-8
// character and every zero byte replaced by U+FFFD; nothing when there is
// none (the text is used as it is).
std::optional<std::string> CleanedUtf8(std::string_view text)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    std::string out;
    const unsigned char* copied = begin;
    for (const unsigned char* p = begin; p < end;) {
        // Eight ASCII bytes, none of them zero, at a time.
        if (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            const std::uint64_t zero = (block - 0x0101010101010101ULL) & ~block & 0x8080808080808080ULL;
            if (((block & 0x8080808080808080ULL) | zero) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p != 0 && *p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = *p == 0 ? 0 : platform::CharacterLength(platform::CodePage::Utf8, p, end);
        if (n > 1) {
            p += n;
            continue;
        }
        if (out.empty())
            out.reserve(text.size() + 16);
        out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(p - copied));
        out.append(kReplacement);
        copied = ++p;
    }
    if (copied == begin)
        return std::nullopt;
    out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(end - copied));
    return out;
}

namespace {

std::string CleanUtf8(std::string_view text)
{
    std::optional<std::string> cleaned = CleanedUtf8(text);
    return cleaned ? std::move(*cleaned) : std::string(text);
}

// `bytes` in `charset` as UTF-8; what does not convert becomes U+FFFD.
std::string ConvertToUtf8(std::string_view bytes, const std::string& charset)
{
    const iconv_t cd = ::iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return CleanUtf8(bytes);
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* to = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t r = ::iconv(cd, &in, &inLeft, &to, &outLeft);
        used = out.size() - outLeft;
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A sequence that does not convert, or one cut short by the end.
        if (out.size() - used < kReplacement.size())
            out.resize(out.size() * 2);
        std::memcpy(out.data() + used, kReplacement.data(), kReplacement.size());
        used += kReplacement.size();
        if (errno == EINVAL)
            break;
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    out.resize(used);
    if (std::optional<std::string> cleaned = CleanedUtf8(out))
        return std::move(*cleaned);
    return out;
}

} // namespace

// The length of the start of `bytes` that holds no character cut by its
// end: a lead byte in the last three whose sequence needs more bytes than
// follow it is kept back with what follows it.
std::size_t WithoutCutCharacter(std::string_view bytes)
{
    const std::size_t n = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if (c >= 0xC0) {
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            return back < need ? n - back : n;
        }
    }
    return n;
}

namespace {

// The charset of the page's byte-order mark, or "" when it has none.
std::string ByteOrderMarkCharset(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(kUtf8Name);
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return "UTF-16LE";
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return "UTF-16BE";
    return {};
}

} // namespace

// The charset that the first bytes of a page settle: a byte-order mark or
// the page's own declaration; "" when it takes the whole page to know.
std::string HeadCharset(std::string_view bytes)
{
    if (std::string marked = ByteOrderMarkCharset(bytes); !marked.empty())
        return marked;
    return DeclaredCharset(bytes);
}

std::string PageCharset(std::string_view bytes)
{
    if (std::string known = HeadCharset(bytes); !known.empty())
        return known;
    if (IsUtf8(bytes))
        return std::string(kUtf8Name);
    return DetectedCharset(bytes);
}

// The page as UTF-8 in `storage`, or, when its bytes are already clean
// UTF-8, a view of them (no copy of a big page). A charset given from
// outside the page (`given`, an iconv name) yields only to a byte-order mark.
std::string_view PageText(std::string_view bytes, std::string& storage, const std::string& given)
{
    const std::string charset =
        given.empty() || !ByteOrderMarkCharset(bytes).empty() ? PageCharset(bytes) : given;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (charset.rfind("UTF-16", 0) == 0)
        bytes.remove_prefix(2);
    if (charset != kUtf8Name) {
        storage = ConvertToUtf8(bytes, charset);
        return storage;
    }
    std::optional<std::string> cleaned = CleanedUtf8(bytes);
    if (!cleaned)
        return bytes;
    storage = std::move(*cleaned);
    return storage;
}

} // namespace engine
