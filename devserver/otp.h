#pragma once

#include "devserver/rate_limiter.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// One-time sign-in codes: six digits from the secure source (or the fixed
// test code), stored only as a keyed hash, valid for ten minutes and five
// attempts, at most one send per target a minute.
class OtpService {
public:
    static constexpr qint64 kResendWindowMs = 60'000;
    static constexpr qint64 kLifetimeMs = 10 * 60'000;
    static constexpr int kAttempts = 5;

    OtpService(Database &db, Clock &clock, QByteArray hashKey, QString fixedCode);

    // Throws ApiError 429 (with retryAfterSeconds and limitScope) when the
    // target had a code within the resend window.
    void send(const QString &target);
    // Throws ApiError 400 for a wrong or expired code, 429 when the attempts
    // are used up. A right code is used up.
    void verify(const QString &target, const QString &code);

private:
    QByteArray hashOf(const QString &target, const QString &code) const;

    Database &db_;
    Clock &clock_;
    QByteArray hashKey_;
    QString fixedCode_;
    RateLimiter resend_;
};

} // namespace plix::devserver
