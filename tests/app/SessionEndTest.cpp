// The end of a session from outside: SIGTERM and SIGHUP close the window as
// its close box does, in the test process and in the program itself.
#include "AppTestSupport.h"
#include "app/SessionEnd.h"
#include "platform/ProfileFile.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

// True once process `pid` catches `signal` (its handler is installed).
bool Catches(qint64 pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (signal - 1)) & 1;
        }
    }
    return false;
}

} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void signalStopsARunAndClosesTheWindow_data();
    void signalStopsARunAndClosesTheWindow();
    void programWritesItsSettingsOnASignal_data();
    void programWritesItsSettingsOnASignal();
};

void SessionEndTest::signalStopsARunAndClosesTheWindow_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The worker is held inside a.htm until the stop that the close makes; the
// close then waits for it to finish that file, and the window is gone.
void SessionEndTest::signalStopsARunAndClosesTheWindow()
{
    QFETCH(int, signal);
    TempFolder program, site;
    site.Write("a.htm", "<p>one</p>");
    site.Write("b.htm", "<p>two</p>");
    TestStore files;
    files.HoldLoadOf("a.htm");
    TestWindow w(program.path(), files);
    w->show();
    const SessionEnd sessionEnd([&w] { w->close(); });
    w.picker.SetNextAnswer(site.path());
    w->ButtonSourceFolderClick();
    files.OpenWhen([port = &w->Port()] { return port->StopRequested(); });
    w->ButtonConvertClick();
    QVERIFY(WaitWithoutEvents([&] { return files.Entered(); }));

    ::raise(signal);
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(!w->WorkerAlive());
    QVERIFY(!w->Converting());
    const std::string a = ReadBytes(site / "a.txt");
    QVERIFY(a.size() >= 2 && a.compare(a.size() - 2, 2, "\r\n") == 0);
    QVERIFY(!Exists(site / "b.txt"));
}

void SessionEndTest::programWritesItsSettingsOnASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The program, started from a folder of its own (its settings file goes
// beside it), ends on the signal with status 0 and has written its settings.
void SessionEndTest::programWritesItsSettingsOnASignal()
{
    QFETCH(int, signal);
    TempFolder program;
    const QString executable = QString::fromStdString(program / "verdalo");
    QVERIFY(QFile::copy(VERDALO_PROGRAM, executable));
    QProcess verdalo;
    verdalo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    verdalo.start(executable, {});
    QVERIFY(verdalo.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(Catches(verdalo.processId(), signal), 30000);
    QVERIFY(!Exists(program / "verdalo.ini"));

    ::kill(static_cast<pid_t>(verdalo.processId()), signal);
    QVERIFY(verdalo.waitForFinished(30000));
    QCOMPARE(verdalo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(verdalo.exitCode(), 0);
    const std::string file = program / "verdalo.ini";
    QCOMPARE(platform::ReadProfileString(file, "Options", "Language", "-"), std::string("English"));
    QCOMPARE(platform::ReadProfileString(file, "Options", "Chars Per Line", "-"), std::string("75"));
    QCOMPARE(platform::ReadProfileString(file, "Configuration", "Source Folder", "-"), program.path() + "/");
}

int RunSessionEndTest(int argc, char** argv)
{
    SessionEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SessionEndTest.moc"
