#include "shell/single_instance.h"

#include "shell/runtime_dir.h"
#include "shell/shell_log.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kOpenPrefix = "open ";
// "open ", a link of up to 8192 characters percent-encoded as UTF-8, "\n".
constexpr qsizetype kMaxRequestBytes = 5 + 8192 * 12 + 1;
constexpr int kHandOverMs = 3000;

QByteArray requestFor(const std::optional<QString> &link) {
    if (!link)
        return kShowRequest.toByteArray();
    return kOpenPrefix.toByteArray() + QUrl::toPercentEncoding(*link) + '\n';
}

} // namespace

QString SingleInstance::baseName(const QString &profileDir) {
    const QString canonical = QFileInfo(profileDir).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(QDir(profileDir).absolutePath()) : canonical;
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const std::optional<QString> folder = runtimeDir();
    if (!folder)
        return {};
    return *folder + u"/plix-%1-%2"_s.arg(QString::number(::getuid()), QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString &profileDir, QObject *parent)
    : QObject(parent), base_(baseName(profileDir)) {
    if (base_.isEmpty())
        return;
    lock_ = std::make_unique<QLockFile>(base_ + u".lock"_s);
    // A lock is stale only when its process is gone, never by age.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

SingleInstance::Role SingleInstance::acquire(const std::optional<QString> &link) {
    if (!lock_) {
        qCWarning(lcShell) << "single instance: no private runtime folder; running alone";
        return Role::Primary;
    }
    if (lock_->tryLock(0)) {
        if (!listen())
            qCWarning(lcShell) << "single instance: cannot listen for later launches";
        return Role::Primary;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        // No lock can be taken at all (unwritable folder): run alone.
        qCWarning(lcShell) << "single instance: cannot create the lock file";
        return Role::Primary;
    }
    return handOver(requestFor(link)) ? Role::Secondary : Role::Failed;
}

bool SingleInstance::listen() {
    const QString name = base_ + u".sock"_s;
    // We hold the lock, so a socket file left here belongs to a dead instance.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    return server_->listen(name);
}

void SingleInstance::readRequest(QLocalSocket *socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequestBytes + 1);
    if (line == kShowRequest) {
        qCInfo(lcShell) << "a later launch asked for the main window";
        emit showRequested();
    } else if (line.startsWith(kOpenPrefix) && line.endsWith('\n')) {
        // Only the framing is checked here; the link itself is never logged.
        qCInfo(lcShell) << "a later launch asked to open a link";
        emit showRequested();
        emit linkRequested(QUrl::fromPercentEncoding(line.sliced(kOpenPrefix.size()).chopped(1)));
    }
    socket->write("ok\n");
    socket->disconnectFromServer();
}

// The holder may have taken the lock a moment ago and not be listening yet,
// so connecting is retried for a short while.
bool SingleInstance::handOver(const QByteArray &request) const {
    const QDeadlineTimer deadline(kHandOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(base_ + u".sock"_s);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(request);
            if (socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))) &&
                socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return socket.readLine().startsWith("ok");
            return false;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace plix::shell
