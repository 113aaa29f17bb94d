#include "engine/Conversion.h"

#include "engine/Readable.h"
#include "engine/Transforms.h"

#include <atomic>
#include <utility>

namespace engine {

std::string_view OutputExtensionOf(Direction direction)
{
    switch (direction) {
    case Direction::HtmlToText:
        return kTextExtension;
    case Direction::TextToHtml:
        return kPageExtension;
    case Direction::None:
        break;
    }
    return {};
}

std::optional<platform::StringList> ConvertedLines(std::string bytes, std::string_view baseName,
                                                   const ConversionSettings& settings)
{
    if (settings.direction == Direction::HtmlToText) {
        if (settings.readable)
            return ReadableHtmlToText(bytes, settings.charsPerLine);
        const std::atomic<std::int32_t> width{settings.charsPerLine};
        return HtmlToTextOfJoined(JoinedText(std::move(bytes)), width, settings.ruleLine).lines;
    }
    if (settings.direction == Direction::TextToHtml)
        return TextToHtmlPage(settings.readable ? EscapedTextLines(SplitLines(bytes)) : SplitLines(bytes), baseName,
                              settings.caption);
    return std::nullopt;
}

} // namespace engine
