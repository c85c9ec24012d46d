#pragma once

// A session bus of the test's own that offers only the services the test
// starts on it: its configuration names no service folders, so nothing the
// machine has installed (a keyring, a notification daemon) is activated.
// The constructor points this process's DBUS_SESSION_BUS_ADDRESS at it, so
// it must come before the process's first use of the session bus; child
// processes inherit it. Qt and GLib keep their first session-bus connection
// for the whole process, so one process holds at most one such bus (ctest
// runs every test case in a process of its own).

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <vector>

namespace plix::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the bus did not start.
    const QString &address() const { return address_; }

    // Starts the fake secret service in `mood` ("open", "locked",
    // "refusing", "silent") and waits until it owns its name.
    bool startFakeSecretService(const QString &mood);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QByteArray previousAddress_;
    std::vector<std::unique_ptr<QProcess>> services_;
};

} // namespace plix::test
