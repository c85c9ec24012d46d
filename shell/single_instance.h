#pragma once

#include <QtCore/QLockFile>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace plix::shell {

// One running instance per user and profile. The first process holds a lock
// file and listens on a local socket beside it; a later one finds the lock
// held, asks the first to show its window and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Failed };

    explicit SingleInstance(const QString &profileDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to the holder. Secondary: the running
    // instance was asked to show itself. Failed: it holds the lock but did not
    // answer.
    Role acquire();

    // Runtime folder and base name of the lock and socket, for this profile.
    static QString baseName(const QString &profileDir);

signals:
    // A later launch asked this (primary) instance to show its main window.
    void showRequested();

private:
    bool listen();
    bool handOver() const;
    void readRequest(QLocalSocket *socket);

    QString base_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

} // namespace plix::shell
