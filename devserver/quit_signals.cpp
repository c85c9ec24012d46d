/*
 * Turns termination signals into readable data on a descriptor that the Qt event loop watches, so
 * the reaction runs as ordinary code and not inside a signal handler.
 */
#include "devserver/quit_signals.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace plix::devserver {

void quitOnSignals(QCoreApplication &app) {
    sigset_t quitting;
    sigemptyset(&quitting);
    sigaddset(&quitting, SIGTERM);
    sigaddset(&quitting, SIGINT);
    // Blocking comes first: an unblocked signal would take its default action and not wait for the
    // signalfd.
    if (::pthread_sigmask(SIG_BLOCK, &quitting, nullptr) != 0)
        return;
    const int fd = ::signalfd(-1, &quitting, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) {
        ::pthread_sigmask(SIG_UNBLOCK, &quitting, nullptr); // the default action, then
        return;
    }
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd] {
        signalfd_siginfo info;
        // Drains all pending signals; as the descriptor is non-blocking, the last read fails
        // instead of hanging the event loop.
        while (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        QCoreApplication::quit();
    });
}

} // namespace plix::devserver
