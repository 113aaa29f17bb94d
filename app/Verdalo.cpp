// Verdalo: converts HTML pages into plain-text files in bulk, and text files
// into simple HTML pages.
#include "About.h"
#include "Dialogs.h"
#include "SessionEnd.h"
#include "Verdalo1.h"

#include <QApplication>
#include <QSessionManager>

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
        // Logout, shutdown and kill close the window as its close box does
        // (an open dialog first): a run is stopped and joined, and the
        // settings are written when the window goes. Taken only once the
        // window is shown: the start lists the source folder in a loop of
        // its own, and a signal handled there would find no window to close.
        const SessionEnd sessionEnd([] { QApplication::closeAllWindows(); });
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                         [](QSessionManager&) { QApplication::closeAllWindows(); });
        return QApplication::exec();
    } catch (const std::exception& error) {
        MessageBoxErrors().ShowError(nullptr, error.what());
        return 1;
    }
}
