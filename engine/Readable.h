#pragma once
// Readable text: the second conversion mode, asked for through
// WindowPort::ReadableText (the window's "Readable text" box, the tool's
// --readable). The plain conversion (Transforms.h) stays the default.
#include "platform/StringList.h"

#include <string>
#include <string_view>

namespace engine {

// `line` with every '&', '<' and '>' written as an entity, so that a text
// line such as "if a<b and c>d" shows in a page as written instead of
// opening a tag. The same as the first three steps of
// Grustring::ChangeTSym; blanks are left as they are.
std::string EscapedText(std::string_view line);
platform::StringList EscapedTextLines(const platform::StringList& lines);

} // namespace engine
