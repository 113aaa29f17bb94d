#pragma once
// JSON text for the record streams of verdalo-batch (--warc, --jsonl): one
// object per line, read and written without a document tree.
//
// Bytes and strings. A page or a text is a string of bytes, not always
// UTF-8 (the plain conversion keeps a page's bytes as they are). Written
// into JSON, well-formed UTF-8 stays as it is and every other byte b is
// written as the lone surrogate escape "\udcXX" (XX = b), the convention of
// Python's "surrogateescape" error handler: the bytes come back exactly with
// text.encode("utf-8", "surrogateescape"), and a string read here turns the
// same escapes back into those bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli::json {

// Appends `bytes` to `out` as a JSON string, quotes included: '"' and '\\'
// escaped, control characters as \b \t \n \f \r or \u00XX, well-formed UTF-8
// (no surrogates, nothing overlong or above U+10FFFF) as it is, any other
// byte as \udcXX.
void AppendString(std::string& out, std::string_view bytes);
// The same without the quotes, for a string written in pieces (a piece may
// end inside a UTF-8 character only where the bytes are not well formed).
void AppendEscaped(std::string& out, std::string_view bytes);

// One member of an object as it stands in the text: the key and the value
// exactly as written (the key with its quotes).
struct Member {
    std::string_view key;
    std::string_view value;
};

// Reads `line` as one JSON object (blanks around it allowed) into its
// members, in their order. Returns "" when it is one, else the reason, with
// the 1-based column where the text stops being JSON, e.g.
// "expected ':' at column 9". Strings are checked for their escapes and
// control characters; other bytes of 0x80 and above are taken as they are.
std::string ReadObject(std::string_view line, std::vector<Member>& members);

// The bytes of the string `quoted` (a JSON string with its quotes, as
// ReadObject gives it): escapes decoded, \udc80..\udcff as the byte 0x80..
// 0xff, a pair of surrogate escapes as its character in UTF-8, any other lone
// surrogate as U+FFFD.
std::string StringBytes(std::string_view quoted);

} // namespace cli::json
