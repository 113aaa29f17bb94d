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
    return Local(kSummaryConverted) + std::to_string(fileCount) + Local(kSummaryFiles) +
           std::to_string(folderCount) + Local(kSummaryFolders);
}

} // namespace texts
