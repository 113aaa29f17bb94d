#pragma once
// The About box: the program's name and version, a short line on what it
// does, its author, a contact address and the home page, whose address a
// click opens in the browser.
#include "app/Dialogs.h"

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QUrl>

#include <memory>
#include <string>

namespace Ui {
class TAboutBox;
}

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    ~TAboutBox() override;

    // Not owned; nullptr restores the browser.
    void SetUrlOpener(UrlOpener* opener);

    // Window title and label texts as bytes of the active code page. A label
    // keeps its place; its width follows its text (never past the panel).
    std::string Caption() const;
    void SetCaption(const std::string& text);
    static std::string Text(const QLabel* label);
    void SetText(QLabel* label, const std::string& text);

    // Pointer over the site label: hand cursor, red text.
    void LabelSiteMouseMove();
    // Any mouse button down on the site label: opens the address it shows
    // when that is a web address (WebAddress); the dialog stays open.
    void LabelSiteMouseDown();
    // Pointer over the bare panel: the site label turns blue again.
    void Panel1MouseMove();

    // Controls, in the order of their declaration.
    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* LabelAuthor;
    QLabel* LabelEmail;
    QPushButton* OKButton;
    QLabel* LabelSite;
    QLabel* LabelAbout;
    QLabel* LabelTitle;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
    DesktopUrlOpener desktop_;
    UrlOpener* opener_ = &desktop_;
};

// The one About box, created by the main window's FormCreate().
extern TAboutBox* AboutBox;

// The address `text` (bytes of the active code page) names when it is an
// http or https address with a host, exactly as written (no blanks trimmed,
// nothing guessed); an empty QUrl otherwise. Nothing else is ever handed to
// the system to open: a label's text may come from a language file.
QUrl WebAddress(const std::string& text);

// The program's icon in all its sizes.
QIcon VerdaloIcon();

// The font of both windows: "宋体" at 12 pixels, falling back to an
// installed CJK font where that face is missing.
QFont FormFont();
