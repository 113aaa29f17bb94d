/*
 * Turns a signal into a call of end_ from the event loop. The handler has no object to work with,
 * so it shares the file-wide socket pair with the instance: its byte wakes the notifier, and
 * Arrived() takes the byte and calls end_. The constructor builds this path from the reading end
 * back to the signals, and the destructor takes it down in the opposite order.
 */
#include "SessionEnd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <stdexcept>
#include <string>
#include <utility>
#include <iterator>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket pair: the handler writes to [0], the notifier reads [1].
int pair[2] = {-1, -1};

constexpr int kSignals[] = {SIGTERM, SIGHUP};
struct sigaction before[std::size(kSignals)];

// Only async-signal-safe calls here: one write, errno kept.
extern "C" void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pair[0], &byte, 1);
    errno = saved;
}

} // namespace

SessionEnd::SessionEnd(std::function<void()> end, QObject* parent) : QObject(parent), end_(std::move(end))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error(std::string("Cannot make a socket pair: ") + std::strerror(errno));
    notifier_ = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::Arrived);

    // Installed only now, when pair[0] is open, so the first signal caught already has somewhere
    // to write.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t caught;
    sigemptyset(&caught);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &action, &before[i]);
        sigaddset(&caught, kSignals[i]);
    }
    // A program started with these signals blocked (the mask is inherited)
    // would never see them.
    ::pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
}

SessionEnd::~SessionEnd()
{
    // The old handlers return first: OnSignal must not start once the descriptors it writes to are
    // closed.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &before[i], nullptr);
    // Deleted by hand because the QObject base would delete it only after this body, when its
    // descriptor is already closed.
    delete notifier_;
    ::close(pair[0]);
    ::close(pair[1]);
    pair[0] = pair[1] = -1;
}

void SessionEnd::Arrived()
{
    char byte = 0;
    // Takes one byte per activation; two signals leave two bytes, so the notifier fires again and
    // end_ runs twice.
    if (::read(pair[1], &byte, 1) != 1)
        return;
    end_();
}
