#pragma once
// A folder dropped on a window from a file manager. The drag carries the
// dragged items as file:// addresses (text/uri-list); it is taken when all
// of them stand for one existing local folder: a folder stands for itself,
// a file for the folder it is in. Anything else (no addresses, an address
// of another scheme or another host, a path that does not exist, items of
// several folders, a drag that offers only to move) is refused and nothing
// changes.
#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

// The folder that a drop of `mime` stands for, as file-system bytes without
// a trailing separator ("/" for the root), or nullopt when it stands for none.
std::optional<std::string> DroppedFolder(const QMimeData& mime);

class FolderDrop final : public QObject {
public:
    using Take = std::function<void(const std::string& folder)>;
    // Makes `window` accept drops; `take` receives each folder dropped on it
    // (on the window itself, or on a control of it that takes no drops).
    FolderDrop(QWidget& window, Take take);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Take take_;
};
