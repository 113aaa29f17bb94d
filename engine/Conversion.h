#pragma once
// One file's conversion as a function of its bytes: what the pass does
// between reading a file and writing its output, for callers that read and
// write by themselves (the filter of verdalo-batch, the parallel workers).
// It gives the same lines as Converter::ConvertFiles for the same settings.
#include "engine/FileStore.h"
#include "engine/OutputLines.h"
#include "engine/Readable.h"
#include "engine/WindowPort.h"
#include "platform/StringList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The action a file error names when the conversion itself fails (it runs
// out of memory), as "Cannot convert file X: reason".
inline constexpr const char* kCannotConvert = "Cannot convert file";

// The settings a conversion reads, fixed for the whole file.
struct ConversionSettings {
    engine::Direction direction = Direction::HtmlToText;
    std::int32_t charsPerLine = 75;
    bool readable = false; // WindowPort::ReadableText
    bool article = false;  // WindowPort::ArticleOnly: with readable, the article only
    bool markdown = false; // WindowPort::Markdown: Markdown output, or Markdown input
    std::int32_t markdownWidth = 0; // Markdown's paragraphs filled at this width; 0: not filled
    bool unsafeHtml = false; // Markdown input: raw HTML and javascript: links kept
    std::string ruleLine = std::string(10, '-');
    std::string caption = std::string(kWindowCaption);
};

// The part of the page readable text keeps, for the article-only choice
// `articleOnly`.
inline PageScope ScopeOf(bool articleOnly) { return articleOnly ? PageScope::Article : PageScope::WholePage; }

// ".txt" for HTML to text (".md" with `markdown`), ".html" for text to
// HTML; empty for no direction.
std::string_view OutputExtensionOf(Direction direction, bool markdown = false);

// The output of one conversion: a list of lines; for readable text, its
// lines in one text; for HTML to text in the defined mode, the text and
// where it is cut into lines.
struct ConvertedOutput {
    platform::StringList lines;
    LineText lineText;
    bool isLineText = false;
    std::string text;
    LineCuts cuts;
    bool isCut = false;

    OutputLines Lines() const
    {
        return isCut ? OutputLines(text, cuts) : isLineText ? OutputLines(lineText) : OutputLines(lines);
    }
};

// The readable text of the file at `path`, made block by block as it is
// read, so that a big page is never held whole; `size` is set to the
// file's size when it was opened.
LineText ReadReadableText(FileStore& files, const std::string& path, const ReadLimits& limits,
                          std::int32_t charsPerLine, std::uint64_t& size, PageScope scope = PageScope::WholePage,
                          TextForm form = TextForm::Plain);

// The output for a file of content `bytes` whose name has the base name
// `baseName` (the page's title); nullopt when the direction writes nothing.
// `declaredCharset`: the page's charset as given beside it (an HTTP header),
// read by readable text only (ReadableHtmlToText).
std::optional<ConvertedOutput> ConvertedLines(std::string bytes, std::string_view baseName,
                                              const ConversionSettings& settings,
                                              std::string_view declaredCharset = {});

// The output of HTML to text in the defined mode (not readable), from the
// file's joined text (JoinedText of its bytes, FileStore::LoadJoinedText).
ConvertedOutput TextOfJoined(std::string joined, const ConversionSettings& settings);

} // namespace engine
