#include "engine/Conversion.h"

#include "engine/Readable.h"
#include "engine/Transforms.h"

#include <utility>

namespace engine {

LineText ReadReadableText(FileStore& files, const std::string& path, const ReadLimits& limits,
                          std::int32_t charsPerLine, std::uint64_t& size, PageScope scope)
{
    ReadablePage page(charsPerLine, scope);
    files.ReadBlocks(path, limits, ReadablePage::kBlock, [&](std::string_view block, std::uint64_t fileSize) {
        size = fileSize;
        page.Add(block, fileSize);
    });
    return page.Finish();
}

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

std::optional<ConvertedOutput> ConvertedLines(std::string bytes, std::string_view baseName,
                                              const ConversionSettings& settings, std::string_view declaredCharset)
{
    ConvertedOutput output;
    if (settings.direction == Direction::HtmlToText) {
        if (settings.readable) {
            output.lineText =
                ReadableHtmlToText(bytes, settings.charsPerLine, ScopeOf(settings.article), declaredCharset);
            output.isLineText = true;
            return output;
        }
        return TextOfJoined(JoinedText(std::move(bytes)), settings);
    }
    if (settings.direction == Direction::TextToHtml) {
        output.lines = TextToHtmlPage(settings.readable ? EscapedTextLines(SplitLines(bytes)) : SplitLines(bytes),
                                      baseName, settings.caption);
        return output;
    }
    return std::nullopt;
}

ConvertedOutput TextOfJoined(std::string joined, const ConversionSettings& settings)
{
    HtmlToTextResult result = HtmlToTextOfJoined(std::move(joined), settings.charsPerLine, settings.ruleLine);
    ConvertedOutput output;
    output.text = std::move(result.wholeText);
    output.cuts = std::move(result.cuts);
    output.isCut = true;
    return output;
}

} // namespace engine
