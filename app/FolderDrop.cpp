#include "FolderDrop.h"

#include "platform/Paths.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// file:///path and file://localhost/path are this machine's; some file
// managers write the machine's own name.
bool IsThisMachine(const QString& host)
{
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && host.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The folder one dragged item stands for, or nullopt.
std::optional<std::string> FolderOf(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !IsThisMachine(url.host()))
        return std::nullopt;
    // The path's bytes as the address encodes them: a name that is not
    // UTF-8 keeps its bytes.
    std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (path.empty() || path.front() != platform::kPathSeparator || path.find('\0') != std::string::npos)
        return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    while (path.size() > 1 && path.back() == platform::kPathSeparator)
        path.pop_back();
    if (S_ISDIR(st.st_mode))
        return path;
    const std::size_t separator = path.rfind(platform::kPathSeparator);
    return separator == 0 ? std::string(1, platform::kPathSeparator) : path.substr(0, separator);
}

// The action a drop is taken with: nothing happens to the dragged items,
// so never a move (the file manager would delete them).
std::optional<Qt::DropAction> ActionFor(Qt::DropActions offered)
{
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return std::nullopt;
}

} // namespace

std::optional<std::string> DroppedFolder(const QMimeData& mime)
{
    if (!mime.hasUrls())
        return std::nullopt;
    std::optional<std::string> folder;
    for (const QUrl& url : mime.urls()) {
        const std::optional<std::string> one = FolderOf(url);
        if (!one || (folder && *folder != *one))
            return std::nullopt;
        folder = one;
    }
    return folder;
}

FolderDrop::FolderDrop(QWidget& window, Take take) : QObject(&window), take_(std::move(take))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FolderDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const std::optional<Qt::DropAction> action = ActionFor(drop->possibleActions());
    const std::optional<std::string> folder = action && drop->mimeData() ? DroppedFolder(*drop->mimeData())
                                                                         : std::nullopt;
    if (!folder) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(*action);
    drop->accept();
    if (type == QEvent::Drop)
        take_(*folder);
    return true;
}
