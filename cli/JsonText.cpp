#include "cli/JsonText.h"

#include "platform/CodePage.h"

#include <cstdint>
#include <cstring>

namespace cli::json {

namespace {

// Multiplying kOnes by a byte value repeats it in all eight bytes of the word; kHighs picks the
// top bit of each.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any byte of `v` is zero (exact: the borrow only runs on from a
// zero byte).
constexpr bool HasZero(std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; }
// XOR turns exactly the bytes equal to `b` into zero, which reduces the search to HasZero.
constexpr bool HasByte(std::uint64_t v, unsigned char b) { return HasZero(v ^ (kOnes * b)); }
// Whether any byte of `v` is below 0x20 or at 0x80 and above.
constexpr bool HasControlOrHigh(std::uint64_t v) { return (((v - kOnes * 0x20) | v) & kHighs) != 0; }

// Needs eight readable bytes at `p`. memcpy allows any alignment, and byte order does not matter
// since the tests only ask whether some byte matches.
std::uint64_t Load8(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

constexpr char kHex[] = "0123456789abcdef";

void AppendEscape(std::string& out, unsigned code)
{
    const char escape[6] = {'\\', 'u', kHex[(code >> 12) & 15], kHex[(code >> 8) & 15], kHex[(code >> 4) & 15],
                            kHex[code & 15]};
    out.append(escape, 6);
}

// Encodes by size, six bits to each continuation byte: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F
// 98 80. Surrogates are not rejected here, so StringBytes keeps them out.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of the four hex digits at `p`, or -1.
long Hex4(const char* p)
{
    // The caller makes sure that four bytes can be read at `p`. For "00e9" the value is 14 * 16 +
    // 9 = 233.
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A recursive-descent check of one JSON text; depth is bounded so that a
// line of ten thousand '[' is an error, not a stack overflow.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Returns an empty string on success, otherwise the error. Keys keep their quotes and values
    // their raw text, with duplicates listed in order. After an error, `members` still holds the
    // pairs read before it.
    std::string Object(std::vector<Member>& members)
    {
        members.clear();
        Blanks();
        if (!Take('{'))
            return Fail("expected '{'");
        Blanks();
        if (!Take('}')) {
            for (;;) {
                Blanks();
                const std::size_t keyAt = at_;
                if (Peek() != '"')
                    return Fail("expected a key");
                if (!String())
                    return error_;
                const std::string_view key = text_.substr(keyAt, at_ - keyAt);
                Blanks();
                if (!Take(':'))
                    return Fail("expected ':'");
                Blanks();
                const std::size_t valueAt = at_;
                // Values of the outer object are at depth 1; each array or object inside adds one.
                if (!Value(1))
                    return error_;
                members.push_back({key, text_.substr(valueAt, at_ - valueAt)});
                Blanks();
                if (Take('}'))
                    break;
                if (!Take(','))
                    return Fail("expected ',' or '}'");
            }
        }
        Blanks();
        if (at_ != text_.size())
            return Fail("text after the object");
        return {};
    }

private:
    // A value at depth 512 is still read, one at 513 is an error. Value calls itself for each
    // level, so this bounds the stack it uses.
    static constexpr int kMostDepth = 512;

    // The '\0' given at the end of the text matches no token, so callers can compare without a
    // bounds check of their own.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool AtEnd() const { return at_ >= text_.size(); }
    bool Take(char c)
    {
        if (AtEnd() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    void Blanks()
    {
        while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    std::string Fail(const char* what)
    {
        // Columns count bytes from 1. For {"a":1 without its closing brace at_ is 6, and the
        // message is: line ends: expected ',' or '}' at column 7.
        error_ = std::string(AtEnd() ? "line ends: " : "") + what + " at column " + std::to_string(at_ + 1);
        return error_;
    }
    bool Failed(const char* what)
    {
        Fail(what);
        return false;
    }

    // Reads one value starting exactly at at_ and leaves at_ just past it; callers skip the blanks
    // on both sides.
    bool Value(int depth)
    {
        if (depth > kMostDepth)
            return Failed("nested too deep");
        switch (Peek()) {
        case '"':
            return String();
        case '{':
            ++at_;
            Blanks();
            // The closing brace is accepted without a member only here, before the first one.
            // After a comma a key must follow, so {"a":1,} is an error; arrays treat [1,] the same
            // way.
            if (Take('}'))
                return true;
            for (;;) {
                Blanks();
                if (Peek() != '"')
                    return Failed("expected a key");
                if (!String())
                    return false;
                Blanks();
                if (!Take(':'))
                    return Failed("expected ':'");
                Blanks();
                if (!Value(depth + 1))
                    return false;
                Blanks();
                if (Take('}'))
                    return true;
                if (!Take(','))
                    return Failed("expected ',' or '}'");
            }
        case '[':
            ++at_;
            Blanks();
            if (Take(']'))
                return true;
            for (;;) {
                Blanks();
                if (!Value(depth + 1))
                    return false;
                Blanks();
                if (Take(']'))
                    return true;
                if (!Take(','))
                    return Failed("expected ',' or ']'");
            }
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            // Any other character, and the end of the text, lands here too and comes back as
            // "expected a value".
            return Number();
        }
    }

    bool Word(std::string_view word)
    {
        // substr stops at the end of the text, so a cut-off word such as "tru" simply compares
        // unequal.
        if (text_.substr(at_, word.size()) != word)
            return Failed("expected a value");
        at_ += word.size();
        return true;
    }

    bool Digits()
    {
        const std::size_t from = at_;
        while (!AtEnd() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > from;
    }

    bool Number()
    {
        Take('-');
        // After a leading 0 no further digit is taken. For 01 the number ends at the 0, and the
        // caller then fails on the 1 where it expects a comma or a closing bracket.
        if (Take('0')) {
            // no leading zeros
        } else if (Peek() < '1' || Peek() > '9' || !Digits()) {
            return Failed("expected a value");
        }
        if (Take('.') && !Digits())
            return Failed("expected a digit");
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (!Take('+'))
                Take('-');
            if (!Digits())
                return Failed("expected a digit");
        }
        return true;
    }

    // A string from its opening quote at at_ to past its closing quote.
    bool String()
    {
        ++at_;
        const char* const data = text_.data();
        const std::size_t n = text_.size();
        for (;;) {
            // Eight plain bytes at a time.
            while (n - at_ >= 8) {
                // The mask keeps the top three bits of each byte, which are all zero only below
                // 0x20. Unlike in AppendEscaped, bytes from 0x80 up pass as plain: UTF-8 is not
                // checked here.
                const std::uint64_t v = Load8(data + at_);
                if (HasByte(v, '"') || HasByte(v, '\\') || HasZero(v & 0xE0E0E0E0E0E0E0E0ULL))
                    break;
                at_ += 8;
            }
            // Fewer than eight bytes are left or one of the next eight is special, so go one byte
            // at a time until the block test succeeds again.
            if (AtEnd())
                return Failed("unterminated string");
            const auto c = static_cast<unsigned char>(data[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return Failed("control character in a string");
            if (c != '\\') {
                ++at_;
                continue;
            }
            ++at_;
            switch (Peek()) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                ++at_;
                break;
            case 'u':
                // Five bytes are the 'u' and its four digits; the length test comes first because
                // Hex4 does not check for the end.
                if (n - at_ < 5 || Hex4(data + at_ + 1) < 0) {
                    // Stepping back makes the reported column that of the backslash.
                    --at_; // at its backslash
                    return Failed("bad \\u escape");
                }
                at_ += 5;
                break;
            default:
                --at_;
                return Failed("bad escape");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

} // namespace

void AppendString(std::string& out, std::string_view bytes)
{
    // Room for the bytes and two quotes; escapes can make the string grow beyond it.
    out.reserve(out.size() + bytes.size() + 2);
    out.push_back('"');
    AppendEscaped(out, bytes);
    out.push_back('"');
}

void AppendEscaped(std::string& out, std::string_view bytes)
{
    const char* const data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t at = 0;
    std::size_t plain = 0; // where the run of bytes not yet copied begins
    while (at < n) {
        while (n - at >= 8) {
            const std::uint64_t v = Load8(data + at);
            if (HasByte(v, '"') || HasByte(v, '\\') || HasControlOrHigh(v))
                break;
            at += 8;
        }
        if (at >= n)
            break;
        const auto c = static_cast<unsigned char>(data[at]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        if (c >= 0x80) {
            const auto* const p = reinterpret_cast<const unsigned char*>(data + at);
            // A length above 1 is a whole multibyte character, which stays in the plain run
            // unescaped. Otherwise this byte alone is escaped below.
            const std::size_t length =
                platform::CharacterLength(platform::CodePage::Utf8, p, reinterpret_cast<const unsigned char*>(data + n));
            if (length > 1) {
                at += length;
                continue;
            }
        }
        // The plain run before this byte has to go out first to keep the order. Text without
        // escapes is copied by the single append after the loop.
        out.append(data + plain, at - plain);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: AppendEscape(out, c < 0x80 ? c : 0xDC00u | c); break;
        }
        plain = ++at;
    }
    out.append(data + plain, n - plain);
}

std::string ReadObject(std::string_view line, std::vector<Member>& members)
{
    return Reader(line).Object(members);
}

// Expects a string with its quotes as Reader accepted it; the escapes are not checked again.
// Anything shorter than two bytes gives an empty result.
std::string StringBytes(std::string_view quoted)
{
    std::string out;
    if (quoted.size() < 2)
        return out;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    out.reserve(body.size());
    const char* const data = body.data();
    const std::size_t n = body.size();
    std::size_t at = 0;
    while (at < n) {
        // Jumps to the next backslash, or to the end if there is none, and copies everything
        // between unchanged.
        const void* const slash = std::memchr(data + at, '\\', n - at);
        const std::size_t next = slash ? static_cast<std::size_t>(static_cast<const char*>(slash) - data) : n;
        out.append(data + at, next - at);
        at = next;
        if (at + 1 >= n)
            break;
        const char e = data[at + 1];
        at += 2;
        // The simple escapes go straight on with the outer loop; only 'u' leaves the switch for
        // the code below.
        switch (e) {
        case 'b': out.push_back('\b'); continue;
        case 'f': out.push_back('\f'); continue;
        case 'n': out.push_back('\n'); continue;
        case 'r': out.push_back('\r'); continue;
        case 't': out.push_back('\t'); continue;
        case 'u': break;
        default: out.push_back(e); continue; // '"', '\\', '/'
        }
        if (n - at < 4)
            break;
        const long code = Hex4(data + at);
        at += 4;
        if (code < 0xD800 || code > 0xDFFF) {
            AppendUtf8(out, static_cast<std::uint32_t>(code));
            continue;
        }
        if (code < 0xDC00 && n - at >= 6 && data[at] == '\\' && data[at + 1] == 'u') {
            const long low = Hex4(data + at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<std::uint32_t>(code) - 0xD800) << 10) +
                                    (static_cast<std::uint32_t>(low) - 0xDC00));
                at += 6;
                continue;
            }
        }
        // A lone surrogate in this range is a byte stored by AppendEscaped: 0xDCFF gives back
        // 0xFF. AppendEscaped writes no high surrogates, so its output cannot pair one with such a
        // byte. Other lone surrogates become U+FFFD.
        if (code >= 0xDC80 && code <= 0xDCFF)
            out.push_back(static_cast<char>(code & 0xFF));
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

} // namespace cli::json
