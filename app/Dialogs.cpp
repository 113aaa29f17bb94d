/*
 * Carries out the dialog and browser interfaces with Qt, converting between the program's byte
 * strings and QString.
 */
#include "Dialogs.h"

#include "Texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

std::string QtFolderPicker::ChooseFolder(QWidget* owner, const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(owner, title);
    // Cancelling gives an empty QString, passed on as the empty text.
    return folder.isEmpty() ? std::string() : texts::NameBytes(folder);
}

void MessageBoxErrors::ShowError(QWidget* owner, const std::string& text)
{
    QMessageBox::critical(owner, QApplication::applicationDisplayName(), texts::Shown(text));
}

void DesktopUrlOpener::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
