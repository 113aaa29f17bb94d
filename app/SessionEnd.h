#pragma once
// The end of a session from outside the window: SIGTERM and SIGHUP (logout,
// shutdown, kill) become a call on the GUI thread, so the program can close
// its window the way the close box does and write its settings.
//
// The signal handler only writes a byte to one end of a socket pair; a
// QSocketNotifier on the other end makes the call from the event loop.
#include <QObject>

#include <functional>

class QSocketNotifier;

class SessionEnd final : public QObject {
public:
    // Catches SIGTERM and SIGHUP from now on; `end` runs on the GUI thread
    // once the event loop sees a signal (a signal that comes before the
    // loop runs is seen when it starts). One instance at a time.
    explicit SessionEnd(std::function<void()> end, QObject* parent = nullptr);
    // Puts the handlers that were there before back.
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void Arrived();

    std::function<void()> end_;
    QSocketNotifier* notifier_ = nullptr;
};
