#pragma once
// One file's read and conversion: the one function the pass, the workers of
// verdalo-batch, its filter and web-archive runs, and the window's preview
// all convert through (ReadAndConvert), and its shorthand for bytes at hand
// with fixed settings (ConvertedLines).
//
// The settings are read where the pass reads them: as the read begins, and
// again once it is done. A change in between (the window's controls stay
// live during a run) has the file read again for what the settings ask
// now; the direction is read once more before a page is made, so a switch
// to text to HTML after the text was made turns that text into a page.
// With fixed settings nothing is read twice.
#include "engine/FileStore.h"
#include "engine/OutputLines.h"
#include "engine/PassTerms.h"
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

// Where a conversion takes its input from: a file of a store, or bytes at
// hand. Each way of reading gives the same text of the same input.
class ConversionInput {
public:
    virtual ~ConversionInput() = default;
    // The bytes (FileStore::LoadBytes).
    virtual std::string Bytes() = 0;
    // Their joined text (FileStore::LoadJoinedText), made as they are read.
    virtual std::string JoinedText() = 0;
    // Their readable text (or its Markdown), made block by block as they
    // are read.
    virtual LineText ReadableText(std::int32_t charsPerLine, PageScope scope, TextForm form) = 0;
    // The size of the input read last, for what it took in memory.
    std::uint64_t size = 0;
};

// The file at `path` of `files`, read within `limits`: a file over the size
// limit or not a regular file is refused (platform::RefusedFile), a stop
// ends the read (ReadInterrupted), and a read error is a FileError.
class StoredInput final : public ConversionInput {
public:
    StoredInput(FileStore& files, const std::string& path, const ReadLimits& limits)
        : files_(files), path_(path), limits_(limits)
    {
    }
    std::string Bytes() override;
    std::string JoinedText() override;
    LineText ReadableText(std::int32_t charsPerLine, PageScope scope, TextForm form) override;

private:
    FileStore& files_;
    const std::string& path_;
    const ReadLimits& limits_;
};

// Bytes at hand, given with the page's charset as said beside it (an HTTP
// header; read by readable text only, ReadableHtmlToText), taken once.
class InputAtHand final : public ConversionInput {
public:
    explicit InputAtHand(std::string bytes, std::string_view declaredCharset = {})
        : bytes_(std::move(bytes)), declaredCharset_(declaredCharset)
    {
    }
    std::string Bytes() override;
    std::string JoinedText() override;
    LineText ReadableText(std::int32_t charsPerLine, PageScope scope, TextForm form) override;

private:
    std::string Take();
    std::string bytes_;
    std::string_view declaredCharset_;
    bool taken_ = false;
};

// The settings `settings` for the whole file, as a conversion reads them.
class FixedSettings final : public RunSettings {
public:
    explicit FixedSettings(const ConversionSettings& settings) : s_(settings) {}
    engine::Direction Direction() override { return s_.direction; }
    bool SubfoldersChecked() override { return true; }
    bool ReadableText() override { return s_.readable; }
    bool ArticleOnly() override { return s_.article; }
    std::int32_t CharsPerLine() override { return s_.charsPerLine; }
    bool Markdown() override { return s_.markdown; }
    std::int32_t ProgressMaximum() override { return 100; }
    std::string WindowCaption() override { return s_.caption; }
    bool StopRequested() override { return false; }

private:
    const ConversionSettings& s_;
};

// What a conversion made of one file, as the pass keeps it of the file
// under way (the last file's values after a pass). The lines of the input
// are TextLines. The output of the defined HTML-to-text conversion is
// WholeText cut at TextCuts (a list of strings would cost some 30 bytes for
// each character of a page cut at width 1); that of a readable one is
// ReadableOutput, its lines in one text. Either becomes TextLines when the
// direction turns to make a page of it, PageLines.
struct ConvertedFile {
    platform::StringList TextLines;
    LineCuts TextCuts;
    LineText ReadableOutput;
    platform::StringList PageLines;
    std::string WholeText;
    std::string CurrentLine;
    std::int32_t LineLength = 0;
    std::int32_t LastMatchPos = 0;
};

// Where a conversion's outputs go.
class ConversionSink {
public:
    // The input has been read, before any output is made.
    virtual void InputRead() {}
    // The output of extension `extension` (kTextExtension, kPageExtension):
    // false when it was left out.
    virtual bool Save(const OutputLines& lines, std::string_view extension) = 0;

protected:
    ~ConversionSink() = default;
};

// What a conversion takes beside its settings.
struct ConversionTerms {
    std::string_view ruleLine; // stands for "<hr>"
    std::string_view baseName; // of the input's name: the page's title
    std::int32_t markdownWidth = 0; // Markdown's paragraphs filled at this width; 0: not filled
    bool unsafeHtml = false;        // Markdown input: raw HTML and javascript: links kept
};

// Reads `input` and converts it by `settings` (read as above) into `file`,
// each output handed to `sink` as it is made. True when every output made
// was saved. Nothing is caught: a refused input, a stopped read, a
// FileError.
bool ReadAndConvert(ConversionInput& input, RunSettings& settings, const ConversionTerms& terms,
                    ConvertedFile& file, ConversionSink& sink);

// The terms of a conversion with fixed `settings` of a file whose name has
// the base name `baseName`: the note of Markdown input read as it is.
ConversionTerms TermsOf(const ConversionSettings& settings, std::string_view baseName);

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

// ReadAndConvert of `bytes` with `settings`, for a file whose name has the
// base name `baseName` (the page's title); nullopt when the direction
// writes nothing. `declaredCharset`: the page's charset as given beside it
// (an HTTP header), read by readable text only (ReadableHtmlToText).
std::optional<ConvertedOutput> ConvertedLines(std::string bytes, std::string_view baseName,
                                              const ConversionSettings& settings,
                                              std::string_view declaredCharset = {});

} // namespace engine
