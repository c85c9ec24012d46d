#pragma once

#include <QtCore/QLockFile>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace plix::shell {

// One running instance per user and profile. The first process holds a lock
// file and listens on a local socket beside it; a later one finds the lock
// held, asks the first to show its window (and to open the link it was given)
// and ends. Requests are one line: "show", or "open " and the percent-encoded
// link.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Failed };

    explicit SingleInstance(const QString &profileDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to the holder. Secondary: the running
    // instance was asked to show itself and open `link`. Failed: it holds the
    // lock but did not answer.
    Role acquire(const std::optional<QString> &link = std::nullopt);

    // Runtime folder and base name of the lock and socket, for this profile;
    // empty when there is no private runtime folder (it then runs alone).
    static QString baseName(const QString &profileDir);

signals:
    // A later launch asked this (primary) instance to show its main window.
    void showRequested();
    // A later launch was given this link. It comes from outside: the receiver
    // validates it before it goes anywhere.
    void linkRequested(const QString &link);

private:
    bool listen();
    bool handOver(const QByteArray &request) const;
    void readRequest(QLocalSocket *socket);

    QString base_;
    std::unique_ptr<QLockFile> lock_; // null without a runtime folder
    QLocalServer *server_ = nullptr;
};

} // namespace plix::shell
