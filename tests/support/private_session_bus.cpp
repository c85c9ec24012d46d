/*
 * Starts a dbus-daemon from a generated configuration, reads the address it prints and exports
 * that to the environment. Fake services then run as child processes and report readiness through
 * the same one-line read. An empty address marks a failed start and stops services from being
 * launched.
 */
#include "support/private_session_bus.h"

#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

constexpr int kStartMs = 10'000;

QByteArray busConfig(const QString &dir) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir.toUtf8() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// Reads one line from `process` within the start-up deadline.
QByteArray firstLine(QProcess &process) {
    // Output can arrive in pieces, so this loops until a whole line is buffered; kStartMs limits
    // each wait.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kStartMs))
            return {};
    }
    return process.readLine().trimmed();
}

} // namespace

PrivateSessionBus::PrivateSessionBus() : previousAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    const QString config = dir_.path() + u"/bus.conf"_s;
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfig(dir_.path())) < 0)
        return;
    // Closing flushes the buffered text, so the daemon reads a complete file.
    file.close();
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without forking, the daemon stays the direct child that the destructor kills; descriptor 1
    // is the stdout firstLine() reads.
    daemon_.start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address=1"_s});
    if (!daemon_.waitForStarted(kStartMs))
        return;
    address_ = QString::fromUtf8(firstLine(daemon_));
    if (!address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const auto &service : services_) {
        service->kill();
        service->waitForFinished(kStartMs);
    }
    daemon_.kill();
    daemon_.waitForFinished(kStartMs);
    qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
}

bool PrivateSessionBus::startFakeSecretService(const QString &mood) {
    if (address_.isEmpty())
        return false;
    auto service = std::make_unique<QProcess>();
    service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service->start(QStringLiteral(PLIX_FAKE_SECRET_SERVICE), {mood});
    const bool ready = service->waitForStarted(kStartMs) && firstLine(*service) == "ready";
    // Kept even when not ready, so the destructor still ends the process.
    services_.push_back(std::move(service));
    return ready;
}

} // namespace plix::test
