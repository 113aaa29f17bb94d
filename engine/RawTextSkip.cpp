// libxml2 2.9 reads the body of a script or a style one character at a
// time: it decodes the character, copies it into a buffer of 1000 bytes,
// gives the buffer to the text callback whenever it is full, and steps on.
// Readable text leaves these bodies out, and on real pages they are about
// a third of the bytes. So when the parser gives a full buffer inside a
// script or a style, the callback moves the parser's input on to where the
// parser would have stopped reading the body itself:
// - the first "</" followed by the element's name in any case (the rule
//   of its recovery mode, which ignores every other end tag there), or
// - the end of what it holds, where it stops anyway until the next piece
//   of the page comes.
// Reading the bytes passed over would only have copied them: every page
// reaches the parser as valid UTF-8 without zero bytes (PageText,
// CleanedUtf8), so none of them is an error that changes its state.
//
// That the parser, while it gives a full buffer, still points at the last
// character it copied (and steps over it when the callback returns) is
// checked once, on a page made for the purpose; with a parser that does
// otherwise (another version of libxml2), every body is read as before.
#include "engine/RawTextSkip.h"

#include "engine/PageCharset.h"
#include "platform/CodePage.h"

#include <string>
#include <string_view>

namespace engine::readable {

namespace {

// The buffer of libxml2's htmlParseScript (HTML_PARSER_BIG_BUFFER_SIZE):
// only a full one is given from inside the body.
constexpr std::size_t kFullBuffer = 1000;

struct Probe {
    htmlParserCtxtPtr parser = nullptr;
    bool atLastCopied = false;
    bool seen = false;
};

void ProbeText(void* self, const xmlChar*, int length)
{
    auto& probe = *static_cast<Probe*>(self);
    if (probe.seen || static_cast<std::size_t>(length) < kFullBuffer)
        return;
    probe.seen = true;
    // The body is 999 'a', then "bc": the buffer is full once 'b' is copied.
    probe.atLastCopied = *probe.parser->input->cur == 'b';
}

bool Learn(const Libraries& lib)
{
    const std::string page = "<html><head><script>" + std::string(kFullBuffer - 1, 'a') + "bc</script></head></html>";
    Probe probe;
    htmlSAXHandler sax{};
    sax.characters = &ProbeText;
    htmlParserCtxtPtr parser = lib.htmlCreatePushParserCtxt(&sax, &probe, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!parser)
        return false;
    lib.htmlCtxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
    probe.parser = parser;
    lib.htmlParseChunk(parser, page.data(), static_cast<int>(page.size()), 1);
    lib.htmlFreeParserCtxt(parser);
    return probe.atLastCopied;
}

bool Learnt(const Libraries* lib = nullptr)
{
    static const bool canPassOver = lib && Learn(*lib);
    return canPassOver;
}

// Where the parser stops reading the body of `name` that goes on at `from`.
const xmlChar* BodyEnd(const xmlChar* from, const xmlChar* end, std::string_view name)
{
    const std::string_view text(reinterpret_cast<const char*>(from), static_cast<std::size_t>(end - from));
    for (std::size_t at = 0; (at = text.find('<', at)) != std::string_view::npos; ++at) {
        if (at + 1 < text.size() && text[at + 1] == '/' && StartsWithNoCase(text, at + 2, name))
            return from + at;
    }
    return end;
}

} // namespace

bool CanPassOverRawText(const Libraries& lib) { return Learnt(&lib); }

void PassOverRawText(htmlParserCtxtPtr parser, std::size_t given)
{
    if (given < kFullBuffer || !parser->name || !parser->input)
        return;
    const std::string_view name(reinterpret_cast<const char*>(parser->name));
    if (name != "script" && name != "style")
        return;
    if (!Learnt())
        return;
    xmlParserInputPtr input = parser->input;
    // The parser steps over the character it points at when the callback
    // returns: that step must end where it stops reading.
    if (input->cur >= input->end)
        return;
    const std::size_t step = platform::CharacterLength(platform::CodePage::Utf8, input->cur, input->end);
    input->cur = BodyEnd(input->cur + step, input->end, name) - step;
}

} // namespace engine::readable
