#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

namespace plix {
class Clock;
}

namespace plix::devserver {

// Allows one event per key within a window (in memory; a restart forgets it).
class RateLimiter {
public:
    RateLimiter(Clock &clock, qint64 windowMs) : clock_(clock), windowMs_(windowMs) {}

    // 0 when allowed (and counted); otherwise the milliseconds to wait.
    qint64 tryAcquire(const QString &key);

private:
    void prune(qint64 now);

    Clock &clock_;
    qint64 windowMs_;
    QHash<QString, qint64> last_;
};

} // namespace plix::devserver
