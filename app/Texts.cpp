/*
 * Converts texts between the active code page, UTF-8 and QString, and builds status lines from
 * them. Code-page text passes through UTF-8 in both directions, while names go through QFile's own
 * encoding instead. The short Summary() converts the fixed words and hands them to the longer one,
 * which joins bytes as they are, so its words must already be in the active code page.
 */
#include "Texts.h"

#include "platform/Encoding.h"

#include <QFile>

namespace texts {

std::string Local(std::string_view utf8) { return platform::FromUtf8(utf8); }

QString Shown(std::string_view bytes)
{
    const std::string utf8 = platform::ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromShown(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return platform::FromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString ShownName(std::string_view bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string NameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

std::string Summary(std::int32_t fileCount, std::int32_t folderCount)
{
    return Summary(Local(kSummaryConverted), fileCount, Local(kSummaryFiles), folderCount, Local(kSummaryFolders));
}

std::string Summary(const std::string& converted, std::int32_t fileCount, const std::string& filesWord,
                    std::int32_t folderCount, const std::string& foldersWord)
{
    return converted + std::to_string(fileCount) + filesWord + std::to_string(folderCount) + foldersWord;
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '%' at the very end gets '\0' as its next character, which fails the digit test and is
        // copied.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // "%2" gives index 1. A character below '1' wraps to a huge index, but the range test
        // rejects it before n is used.
        const std::size_t n = static_cast<std::size_t>(next - '1');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && n < arguments.size()) {
            text += *(arguments.begin() + n);
            // Steps over the digit as well as the '%'.
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace texts
