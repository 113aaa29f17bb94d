// Verdalo: converts HTML pages into plain-text files in bulk, and text files
// into simple HTML pages.
#include "About.h"
#include "Dialogs.h"
#include "Verdalo1.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(VerdaloIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("verdalo"));
    try {
        TForm1 window;
        window.FormCreate();
        window.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        MessageBoxErrors().ShowError(nullptr, error.what());
        return 1;
    }
}
