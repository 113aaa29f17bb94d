#pragma once
// The libraries of readable text, libxml2 (the HTML parser) and uchardet
// (charset detection), loaded by the first readable conversion of a
// process rather than linked: most runs convert plain text, and mapping
// libxml2 with ICU behind it was most of the start-up time of
// verdalo-batch. A plain conversion runs without them installed.
//
// Their own headers give the types; the functions are called through the
// table below, whose members carry the libraries' names.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <uchardet.h>

namespace engine::readable {

struct Libraries {
    // libxml2
    decltype(&::xmlInitParser) xmlInitParser;
    decltype(&::htmlCreatePushParserCtxt) htmlCreatePushParserCtxt;
    decltype(&::htmlCtxtUseOptions) htmlCtxtUseOptions;
    decltype(&::htmlParseChunk) htmlParseChunk;
    decltype(&::htmlFreeParserCtxt) htmlFreeParserCtxt;
    decltype(&::xmlParserInputShrink) xmlParserInputShrink;
    // uchardet
    decltype(&::uchardet_new) uchardet_new;
    decltype(&::uchardet_handle_data) uchardet_handle_data;
    decltype(&::uchardet_data_end) uchardet_data_end;
    decltype(&::uchardet_get_charset) uchardet_get_charset;
    decltype(&::uchardet_delete) uchardet_delete;
};

// The sonames looked for, in the loader's search path.
extern const char* const kXml2Soname;
extern const char* const kUchardetSoname;

// Both libraries, loaded (and libxml2 initialised) by the first call from
// any thread; they stay loaded until the process ends. Throws
// platform::FileError "Cannot load library libxml2.so.2: <loader's reason>"
// when a library or one of its functions is missing, at every call.
const Libraries& ReadableLibraries();

} // namespace engine::readable
