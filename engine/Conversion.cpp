#include "engine/Conversion.h"

#include "engine/MarkdownPage.h"
#include "engine/Readable.h"
#include "engine/Transforms.h"
#include "platform/CodePage.h"

#include <stdexcept>
#include <utility>

namespace engine {

std::string_view OutputExtensionOf(Direction direction, bool markdown)
{
    switch (direction) {
    case Direction::HtmlToText:
        return markdown ? kMarkdownExtension : kTextExtension;
    case Direction::TextToHtml:
        return kPageExtension;
    case Direction::None:
        break;
    }
    return {};
}

std::string StoredInput::Bytes()
{
    std::string bytes = files_.LoadBytes(path_, limits_);
    size = bytes.size();
    return bytes;
}

std::string StoredInput::JoinedText()
{
    std::string text = files_.LoadJoinedText(path_, limits_);
    size = text.capacity(); // what the file took in memory
    return text;
}

LineText StoredInput::ReadableText(std::int32_t charsPerLine, PageScope scope, TextForm form)
{
    ReadablePage page(charsPerLine, scope, form);
    files_.ReadBlocks(path_, limits_, ReadablePage::kBlock, [&](std::string_view block, std::uint64_t fileSize) {
        size = fileSize;
        page.Add(block, fileSize);
    });
    return page.Finish();
}

std::string InputAtHand::Take()
{
    if (std::exchange(taken_, true))
        throw std::logic_error("bytes at hand are read once");
    size = bytes_.size();
    return std::move(bytes_);
}

std::string InputAtHand::Bytes() { return Take(); }

std::string InputAtHand::JoinedText() { return engine::JoinedText(Take()); }

LineText InputAtHand::ReadableText(std::int32_t charsPerLine, PageScope scope, TextForm form)
{
    const std::string bytes = Take();
    return ReadableHtmlToText(bytes, charsPerLine, scope, declaredCharset_, form);
}

bool ReadAndConvert(ConversionInput& input, RunSettings& settings, const ConversionTerms& terms,
                    ConvertedFile& file, ConversionSink& sink)
{
    // Readable text is made as the page is read when the settings ask for
    // it as the read begins, so that a big page is never held whole; plain
    // HTML to text takes the joined text, made as the file is read.
    // Otherwise the bytes are kept whole; their lines are taken when a step
    // needs them.
    std::string bytes;
    bool joined = false; // `bytes` holds the joined text
    std::optional<LineText> readableLines;
    // Readable text's width, or Markdown's.
    auto widthOf = [&](TextForm f) { return f == TextForm::Markdown ? terms.markdownWidth : settings.CharsPerLine(); };
    const TextForm formBefore = settings.Markdown() ? TextForm::Markdown : TextForm::Plain;
    const bool readableBefore = settings.ReadableText() || formBefore == TextForm::Markdown;
    const PageScope scopeBefore = ScopeOf(settings.ArticleOnly());
    if (settings.Direction() != Direction::HtmlToText) {
        bytes = input.Bytes();
    } else if (readableBefore) {
        readableLines = input.ReadableText(widthOf(formBefore), scopeBefore, formBefore);
    } else {
        bytes = input.JoinedText();
        joined = true;
    }
    const bool toText = settings.Direction() == Direction::HtmlToText;
    const TextForm form = toText && settings.Markdown() ? TextForm::Markdown : TextForm::Plain;
    const bool readable = toText && (settings.ReadableText() || form == TextForm::Markdown);
    const PageScope scope = ScopeOf(readable && settings.ArticleOnly());
    // Settings changed during the read: the file is read again for what
    // they ask now.
    if (readable && (joined || (readableLines && (scope != scopeBefore || form != formBefore)))) {
        joined = false;
        bytes = std::string();
        readableLines = input.ReadableText(widthOf(form), scope, form);
    } else if (toText && !readable && readableLines) {
        readableLines.reset();
        bytes = input.JoinedText();
        joined = true;
    } else if (!toText && (readableLines || joined)) {
        readableLines.reset();
        joined = false;
        bytes = input.Bytes();
    }

    bool haveLines = false;
    auto inputLines = [&]() -> const platform::StringList& {
        if (!haveLines) {
            file.TextLines = SplitLines(bytes);
            haveLines = true;
        }
        return file.TextLines;
    };
    sink.InputRead();

    bool written = true;
    bool cutOutput = false; // the output lines are WholeText at TextCuts
    if (toText) {
        if (readable) {
            file.ReadableOutput =
                readableLines ? std::move(*readableLines) : ReadableHtmlToText(bytes, widthOf(form), scope, {}, form);
            file.CurrentLine = file.ReadableOutput.empty() ? std::string() : std::string(file.ReadableOutput.back());
            file.LineLength =
                static_cast<std::int32_t>(platform::CharacterCount(platform::ActiveCodePage(), file.CurrentLine));
        } else {
            // The width as the settings have it while the text is lined up.
            const auto width = [&settings] { return settings.CharsPerLine(); };
            HtmlToTextResult text =
                HtmlToTextOfJoined(joined ? std::move(bytes) : engine::JoinedText(std::move(bytes)), width,
                                   terms.ruleLine);
            file.WholeText = std::move(text.wholeText);
            file.TextCuts = std::move(text.cuts);
            cutOutput = true;
            file.CurrentLine = std::move(text.currentLine);
            file.LineLength = text.lineLength;
            if (text.lastMatchPos)
                file.LastMatchPos = *text.lastMatchPos;
        }
        haveLines = true;
        const OutputLines output =
            readable ? OutputLines(file.ReadableOutput) : OutputLines(file.WholeText, file.TextCuts);
        written = sink.Save(output, form == TextForm::Markdown ? kMarkdownExtension : kTextExtension) && written;
    }
    if (settings.Direction() == Direction::TextToHtml) {
        // A direction changed since the text was made turns the text
        // just made into a page, as the lines hold it.
        if (cutOutput)
            file.TextLines = file.TextCuts.Lines(file.WholeText);
        else if (readable)
            file.TextLines = file.ReadableOutput.ToList();
        // A Markdown note is read from its bytes as read (zero bytes and
        // all), whichever way the file came, so every --jobs writes the
        // same page.
        if (settings.Markdown() && !haveLines) {
            file.PageLines = MarkdownPage(bytes, terms.baseName, settings.WindowCaption(), terms.unsafeHtml);
        } else if (settings.Markdown()) {
            std::string note;
            for (const std::string& line : inputLines())
                note.append(line).push_back('\n');
            file.PageLines = MarkdownPage(note, terms.baseName, settings.WindowCaption(), terms.unsafeHtml);
        } else {
            file.PageLines =
                settings.ReadableText()
                    ? TextToHtmlPage(EscapedTextLines(inputLines()), terms.baseName, settings.WindowCaption())
                    : TextToHtmlPage(inputLines(), terms.baseName, settings.WindowCaption());
        }
        written = sink.Save(file.PageLines, kPageExtension) && written;
    }
    inputLines(); // neither direction: TextLines keeps the input's lines
    return written;
}

ConversionTerms TermsOf(const ConversionSettings& settings, std::string_view baseName)
{
    ConversionTerms terms;
    terms.ruleLine = settings.ruleLine;
    terms.baseName = baseName;
    terms.markdownWidth = settings.markdownWidth;
    terms.unsafeHtml = settings.unsafeHtml;
    return terms;
}

std::optional<ConvertedOutput> ConvertedLines(std::string bytes, std::string_view baseName,
                                              const ConversionSettings& settings, std::string_view declaredCharset)
{
    struct Kept final : ConversionSink {
        std::string_view extension;
        bool Save(const OutputLines&, std::string_view made) override
        {
            extension = made;
            return true;
        }
    } kept;
    InputAtHand input(std::move(bytes), declaredCharset);
    FixedSettings fixed(settings);
    ConvertedFile file;
    ReadAndConvert(input, fixed, TermsOf(settings, baseName), file, kept);
    ConvertedOutput output;
    if (kept.extension == kPageExtension) {
        output.lines = std::move(file.PageLines);
    } else if (kept.extension == kMarkdownExtension || (kept.extension == kTextExtension && settings.readable)) {
        output.lineText = std::move(file.ReadableOutput);
        output.isLineText = true;
    } else if (kept.extension == kTextExtension) {
        output.text = std::move(file.WholeText);
        output.cuts = std::move(file.TextCuts);
        output.isCut = true;
    } else {
        return std::nullopt;
    }
    return output;
}

} // namespace engine
