#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <exception>
#include <optional>

namespace plix {
class Clock;
}

namespace plix::app {

// Resend deadlines on the monotonic clock, one per key ("<api origin>|<target>").
// They outlive the sign-in screen, so leaving and re-entering it cannot skip
// the wait.
class OtpDeadlines {
public:
    explicit OtpDeadlines(const Clock &clock) : clock_(clock) {}

    static QString keyFor(const QString &apiOrigin, const QString &target);

    // Starts (or restarts) the countdown of `key`; drops expired ones.
    void start(const QString &key, int seconds);
    // Whole seconds left, rounded up; 0 when none runs.
    int remainingSeconds(const QString &key) const;
    // Milliseconds until the remaining seconds next change; -1 when none runs.
    qint64 msUntilNextChange(const QString &key) const;

private:
    qint64 remainingMs(const QString &key) const;

    const Clock &clock_;
    QHash<QString, qint64> deadlines_; // key -> monotonic ms
};

// The wait a send failure asks for (destinationRetrySeconds of an
// ApiResponseError); any other failure asks for none.
std::optional<int> destinationRetrySeconds(std::exception_ptr failure);

} // namespace plix::app
