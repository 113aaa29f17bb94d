#pragma once
// The two modal dialogs of the main window, and the hand-over of a web
// address to the browser, behind small interfaces, so that tests can answer
// them without a dialog or a browser appearing.
#include <QString>
#include <QUrl>

#include <string>

class QWidget;

// Lets the user choose a folder.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The path of the chosen folder as file-system bytes, or the empty text
    // when the user cancels.
    virtual std::string ChooseFolder(QWidget* owner, const QString& title) = 0;
};

// Shows the text of an error that a handler raised.
class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    // `text`: bytes of the active code page.
    virtual void ShowError(QWidget* owner, const std::string& text) = 0;
};

// Qt's folder dialog (QFileDialog::getExistingDirectory).
class QtFolderPicker final : public FolderPicker {
public:
    std::string ChooseFolder(QWidget* owner, const QString& title) override;
};

// A critical message box titled with the application's name.
class MessageBoxErrors final : public ErrorDisplay {
public:
    void ShowError(QWidget* owner, const std::string& text) override;
};

// Hands a web address to the system, which opens it in the user's browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the system could open it is not reported.
    virtual void OpenUrl(const QUrl& url) = 0;
};

// QDesktopServices::openUrl.
class DesktopUrlOpener final : public UrlOpener {
public:
    void OpenUrl(const QUrl& url) override;
};
