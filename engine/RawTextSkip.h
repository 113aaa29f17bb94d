#pragma once
// The bodies of scripts and styles, passed over rather than read by the
// HTML parser (RawTextSkip.cpp).
#include "engine/ReadableLibraries.h"

#include <cstddef>

namespace engine::readable {

// Whether this process's libxml2 lets bodies be passed over; learnt by the
// first call, which must not come from inside a parse.
bool CanPassOverRawText(const Libraries& lib);

// To be called by the parser's text callback with the length it was given.
// When the parser gives a full buffer of a script's or a style's body, it
// is moved on in its input to where it would have stopped reading that
// body. Nothing happens unless CanPassOverRawText returned true.
void PassOverRawText(htmlParserCtxtPtr parser, std::size_t given);

} // namespace engine::readable
