// Times the main window, for bench/run-window-bench (run it offscreen):
//   window-bench run FOLDER    one batch run over FOLDER (subfolders included),
//                              from the press to the summary; prints
//                              "run <microseconds>"
//   window-bench list FOLDER   choosing FOLDER, until its file list is shown
//                              whole; prints "list <names> <microseconds>
//                              <longest pause between repaints, microseconds>
//                              <repaints>"
// The window keeps its settings in a scratch folder of its own.
#include "app/Dialogs.h"
#include "app/Verdalo1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FixedPicker final : public FolderPicker {
public:
    explicit FixedPicker(std::string folder) : folder_(std::move(folder)) {}
    std::string ChooseFolder(QWidget*, const QString&) override { return folder_; }

private:
    std::string folder_;
};

class SilentErrors final : public ErrorDisplay {
public:
    void ShowError(QWidget*, const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
};

// Notes the moment of every repaint of a widget.
class PaintClock final : public QObject {
public:
    explicit PaintClock(const QElapsedTimer& clock) : clock_(clock) {}
    std::vector<qint64> paints; // nanoseconds since the clock started

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(clock_.nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

int Run(TForm1& window)
{
    QElapsedTimer clock;
    clock.start();
    window.ButtonConvertClick();
    while (window.Converting() || window.WorkerAlive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("run %lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    return 0;
}

int List(TForm1& window)
{
    auto* view = window.findChild<QListView*>(QStringLiteral("FileListBoxFiles"));
    QElapsedTimer clock;
    PaintClock paints(clock);
    view->viewport()->installEventFilter(&paints);
    // Asks for a repaint every 5 ms, as an animation would; the pauses
    // between the repaints that come are what the user sees of the fill.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, view, [view] { view->viewport()->update(); });
    ticker.start(5);
    for (int i = 0; i < 10; ++i) // settle: a few repaints of the list as it is
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    clock.start();
    paints.paints.clear();
    // From a timer, as a click comes from the window system's events: under
    // the glib event loop, a handler called from a posted event (a zero
    // timer) sees no repaint in its nested event loop.
    QTimer::singleShot(1, &window, [&window] { window.ButtonSourceFolderClick(); });
    const int before = view->model()->rowCount();
    while (view->model()->rowCount() == before)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The first repaint after the list holds its names ends the fill.
    const std::size_t seen = paints.paints.size();
    while (paints.paints.size() == seen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 shown = paints.paints.back();
    qint64 longest = 0;
    qint64 last = 0;
    for (qint64 t : paints.paints) {
        longest = std::max(longest, t - last);
        last = t;
    }
    std::printf("list %d %lld %lld %zu\n", view->model()->rowCount(), static_cast<long long>(shown / 1000),
                static_cast<long long>(longest / 1000), paints.paints.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "run") != 0 && std::strcmp(argv[1], "list") != 0)) {
        std::fprintf(stderr, "usage: window-bench run|list FOLDER\n");
        return 2;
    }
    const std::string mode = argv[1];
    QTemporaryDir home;
    const std::string program = home.path().toStdString();
    FixedPicker picker(argv[2]);
    SilentErrors errors;
    TForm1 window;
    window.SetExecutablePath(program + "/verdalo");
    window.SetSettingsPath(program + "/verdalo.ini");
    window.SetFolderPicker(&picker);
    window.SetErrorDisplay(&errors);
    window.FormCreate();
    window.show();
    if (mode == "list")
        return List(window);
    window.ButtonSourceFolderClick();
    return Run(window);
}
