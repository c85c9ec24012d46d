/*
 * Carries SIGINT and SIGTERM from a signal handler to the Qt event loop through a socket pair. The
 * handler writes to one end; a notifier watches the other and emits the Qt signal.
 */
#include "cli/stop_signals.h"

#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace plix::cli {

namespace {

// Global because a signal handler receives only the signal number. A value of -1 means that no
// instance is active.
int gSockets[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM};

void onSignal(int) {
    // The interrupted code may be about to read errno, so write() must not leave its own value
    // there.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(gSockets[0], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent) {
    Q_ASSERT(gSockets[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSockets) != 0) {
        gSockets[0] = gSockets[1] = -1;
        return; // the signals keep their default action
    }
    notifier_ = new QSocketNotifier(gSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        bool stop = false;
        // Reads until the non-blocking socket is empty, so several quick signals lead to one
        // emission.
        while (::read(gSockets[1], &byte, 1) == 1)
            stop = true;
        if (stop)
            emit stopRequested();
    });
    setHandler(onSignal);
}

StopSignals::~StopSignals() {
    if (gSockets[0] < 0)
        return;
    // The default action returns before the sockets close, so no handler can write to a closed
    // descriptor.
    setHandler(SIG_DFL);
    delete notifier_;
    ::close(gSockets[0]);
    ::close(gSockets[1]);
    gSockets[0] = gSockets[1] = -1;
}

} // namespace plix::cli
