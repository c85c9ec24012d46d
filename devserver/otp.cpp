/*
 * Issues one-time codes and checks them against the hash stored in otp_codes, one row per target.
 * send() first passes the resend limit, then replaces the target's row; verify() counts wrong
 * tries down in that row and deletes it on success. Both compute the hash through hashOf(), so a
 * code matches only for the target it was sent to.
 */
#include "devserver/otp.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/crypto.h"
#include "devserver/database.h"
#include "devserver/identity.h"
#include "devserver/log.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix::devserver {

OtpService::OtpService(Database &db, Clock &clock, QByteArray hashKey, QString fixedCode)
    : db_(db), clock_(clock), hashKey_(std::move(hashKey)), fixedCode_(std::move(fixedCode)),
      resend_(clock, kResendWindowMs) {}

// The hash covers the target as well as the code, so equal codes of two targets give different
// hashes. Codes already stored stop matching if the key or this layout changes.
QByteArray OtpService::hashOf(const QString &target, const QString &code) const {
    return crypto::hmacSha256(hashKey_, (target + u"\n"_s + code).toUtf8());
}

void OtpService::send(const QString &target) {
    const qint64 waitMs = resend_.tryAcquire(target);
    if (waitMs > 0) {
        // Rounded up, so a caller who waits that long is not early: 59,001 ms becomes 60 seconds,
        // and 1 ms becomes 1.
        const qint64 seconds = (waitMs + 999) / 1000;
        throw ApiError(429, 429, u"Please wait before requesting another code."_s, QJsonValue::Null,
                       QJsonObject{{u"retryAfterSeconds"_s, seconds}, {u"limitScope"_s, u"destination"_s}});
    }
    const QString code = fixedCode_.isEmpty() ? crypto::randomDigits(6) : fixedCode_;
    // Replacing the row makes an earlier code for the target useless and restores the full number
    // of attempts.
    db_.exec(u"INSERT OR REPLACE INTO otp_codes (target, code_hash, expires_at, attempts_left) VALUES (?, ?, ?, ?)"_s,
             {target, hashOf(target, code), clock_.wallMs() + kLifetimeMs, kAttempts});
    log::otpCode(maskTarget(target), code);
}

void OtpService::verify(const QString &target, const QString &code) {
    Transaction tx(db_);
    auto query = db_.exec(u"SELECT code_hash, expires_at, attempts_left FROM otp_codes WHERE target = ?"_s, {target});
    // A missing row, including that of a code already used, gets the same answer as an expired
    // one. The code is refused from the exact millisecond of expires_at.
    if (!query.next() || query.value(1).toLongLong() <= clock_.wallMs())
        throw ApiError::badRequest(u"This code has expired. Request a new one."_s);
    const int attemptsLeft = query.value(2).toInt();
    // Tested before the code is compared: after five wrong tries the count is 0, and even the
    // right code is refused until a new one is sent.
    if (attemptsLeft <= 0)
        throw ApiError(429, 429, u"Too many wrong codes. Request a new one."_s);
    if (!crypto::constantTimeEquals(query.value(0).toByteArray(), hashOf(target, code.trimmed()))) {
        db_.exec(u"UPDATE otp_codes SET attempts_left = attempts_left - 1 WHERE target = ?"_s, {target});
        // The commit must come before the throw, which leaves the method without reaching the
        // commit at the end; the used attempt has to be kept.
        tx.commit();
        throw ApiError::badRequest(u"That code is not right. Check it and try again."_s);
    }
    db_.exec(u"DELETE FROM otp_codes WHERE target = ?"_s, {target});
    tx.commit();
}

} // namespace plix::devserver
