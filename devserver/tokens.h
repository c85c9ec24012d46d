#pragma once

#include "devserver/router.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

struct IssuedTokens {
    QString accessToken;
    QString refreshToken;
};

// Access tokens are JWT-shaped (HS256 over unpadded base64url segments, `sub`
// the user number, `sid` the sign-in session, `exp` in seconds) and signed
// with a random key kept in the database. Refresh tokens are random, stored
// only as hashes, and rotate: each can be used once, except that for a short
// while after its use it is answered again with the same new pair, so an
// answer lost on the way does not end the sign-in.
class TokenService {
public:
    static constexpr qint64 kReplayGraceMs = 30'000;

    TokenService(Database &db, Clock &clock, qint64 accessTtlMs, qint64 refreshTtlMs);

    // A new sign-in session for the user. Runs inside the caller's transaction.
    IssuedTokens startSession(const QString &userNo);
    // The caller of a valid, unexpired token whose session and account are
    // still active.
    std::optional<Caller> verifyAccess(const QString &token);
    // Exchanges a refresh token; throws ApiError 400 for an unknown, expired,
    // revoked or already used one. Reuse of a used token revokes its session,
    // unless it comes back within the grace window and its successor is still
    // unused: then the answer is the pair it was exchanged for.
    IssuedTokens refresh(const QString &refreshToken);

    // The sign-in session a logout names: a validly signed access token,
    // expired or not, or a refresh token that has not expired.
    std::optional<QString> sessionOfSignedAccess(const QString &token) const;
    std::optional<QString> sessionOfRefresh(const QString &refreshToken) const;

    void revokeSession(const QString &sessionId);
    void revokeUser(const QString &userNo);

    // Signs and checks other short JWT-shaped tokens (development identity
    // tokens) with a key derived for `purpose`.
    QString sign(const QString &purpose, const QJsonObject &claims) const;
    std::optional<QJsonObject> verify(const QString &purpose, const QString &token) const;

private:
    // The pair a used refresh token was exchanged for, kept in memory for the
    // grace window.
    struct Rotation {
        IssuedTokens issued;
        QByteArray successorHash;
        qint64 usedAt;
    };

    std::optional<QJsonObject> verifyClaims(const QString &purpose, const QString &token, bool checkExpiry) const;
    std::optional<IssuedTokens> replayOf(const QByteArray &hash, qint64 now);
    QString issueAccess(const QString &userNo, const QString &sessionId);
    QString issueRefresh(const QString &sessionId);
    QByteArray keyFor(const QString &purpose) const;

    Database &db_;
    Clock &clock_;
    qint64 accessTtlMs_;
    qint64 refreshTtlMs_;
    QByteArray key_;
    QHash<QByteArray, Rotation> rotations_; // by the used token's hash
};

} // namespace plix::devserver
