#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix::test {

// Permission bits of `path` (e.g. 0600), or -1 when it does not exist.
int fileMode(const QString &path);

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

// The value the crash test's writer stores under its key number `index`;
// large enough that writes span pages and reach WAL checkpoints.
QString crashValue(int index);

// Collects the messages of one logging category while alive.
class LogCapture {
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &messages() const;
};

} // namespace plix::test
