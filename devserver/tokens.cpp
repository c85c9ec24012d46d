/*
 * Issues and checks the tokens of a sign-in, with the session row in the database as the link
 * between them. startSession creates that row and the first token pair; refresh marks a refresh
 * token used and issues another pair for the same session. verifyAccess and refresh both consult
 * the row, so revoking it stops both kinds of token. The pairs that replayOf can repeat live only
 * in this object's memory, so they do not survive a restart.
 */
#include "devserver/tokens.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/crypto.h"
#include "devserver/database.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

const QString kAccessPurpose = u"access"_s;

ApiError refreshRejected() {
    return ApiError::badRequest(u"Your sign-in has expired. Please sign in again."_s);
}

} // namespace

TokenService::TokenService(Database &db, Clock &clock, qint64 accessTtlMs, qint64 refreshTtlMs)
    : db_(db), clock_(clock), accessTtlMs_(accessTtlMs), refreshTtlMs_(refreshTtlMs) {
    key_ = db_.scalar(u"SELECT value FROM meta WHERE key = 'token.key'"_s).toByteArray();
    // A missing key, or one of the wrong size, is replaced and stored, so that tokens stay valid
    // across restarts. Replacing it makes tokens signed with the earlier key fail in verifyClaims.
    if (key_.size() != 32) {
        key_ = crypto::randomBytes(32);
        db_.exec(u"INSERT OR REPLACE INTO meta (key, value) VALUES ('token.key', ?)"_s, {key_});
    }
}

// Each purpose gets its own signing key, so a token signed for one purpose does not verify under
// another, even with identical claims.
QByteArray TokenService::keyFor(const QString &purpose) const {
    return crypto::hmacSha256(key_, purpose.toUtf8());
}

QString TokenService::sign(const QString &purpose, const QJsonObject &claims) const {
    const QByteArray header = crypto::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = crypto::base64UrlEncode(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signingInput = header + '.' + payload;
    const QByteArray signature = crypto::base64UrlEncode(crypto::hmacSha256(keyFor(purpose), signingInput));
    return QString::fromLatin1(signingInput + '.' + signature);
}

std::optional<QJsonObject> TokenService::verify(const QString &purpose, const QString &token) const {
    return verifyClaims(purpose, token, true);
}

std::optional<QJsonObject> TokenService::verifyClaims(const QString &purpose, const QString &token,
                                                      bool checkExpiry) const {
    if (token.size() > 4096)
        return std::nullopt;
    const auto parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto header = crypto::base64UrlDecode(parts[0]);
    const auto payload = crypto::base64UrlDecode(parts[1]);
    const auto signature = crypto::base64UrlDecode(parts[2]);
    if (!header || !payload || !signature)
        return std::nullopt;
    // The signature covers the two segments exactly as received, and is checked before any of
    // their JSON is parsed.
    const QByteArray expected = crypto::hmacSha256(keyFor(purpose), parts[0] + '.' + parts[1]);
    if (!crypto::constantTimeEquals(expected, *signature))
        return std::nullopt;
    const auto headerJson = QJsonDocument::fromJson(*header);
    // The algorithm is fixed by the code above; the header cannot choose another, it can only
    // agree.
    if (headerJson.object().value(u"alg"_s).toString() != u"HS256"_s)
        return std::nullopt;
    const auto claims = QJsonDocument::fromJson(*payload);
    if (!claims.isObject())
        return std::nullopt;
    const auto exp = claims.object().value(u"exp"_s);
    // A numeric exp is required even when expiry is not checked. It is in seconds and the clock in
    // milliseconds: exp 1700 passes at 1,699,999 ms and fails at 1,700,000.
    if (!exp.isDouble() || (checkExpiry && static_cast<qint64>(exp.toDouble()) * 1000 <= clock_.wallMs()))
        return std::nullopt;
    return claims.object();
}

QString TokenService::issueAccess(const QString &userNo, const QString &sessionId) {
    // At 10,500 ms with a lifetime of 2,000 ms, exp is 13,499 / 1000 = 13, so the token lasts
    // until 13,000 ms rather than being cut off at 12,000.
    const qint64 now = clock_.wallMs();
    // exp is whole seconds; round up so a short lifetime is never shortened.
    const qint64 exp = (now + accessTtlMs_ + 999) / 1000;
    return sign(kAccessPurpose, QJsonObject{{u"sub"_s, userNo},
                                            {u"sid"_s, sessionId},
                                            {u"iat"_s, now / 1000},
                                            {u"exp"_s, exp},
                                            {u"jti"_s, crypto::randomToken(9)}});
}

QString TokenService::issueRefresh(const QString &sessionId) {
    const QString token = crypto::randomToken(32);
    // expires_at is in milliseconds, unlike the exp claim of access tokens.
    db_.exec(u"INSERT INTO refresh_tokens (token_hash, session_id, expires_at) VALUES (?, ?, ?)"_s,
             {crypto::sha256(token.toLatin1()), sessionId, clock_.wallMs() + refreshTtlMs_});
    return token;
}

IssuedTokens TokenService::startSession(const QString &userNo) {
    const QString sessionId = crypto::randomToken(12);
    db_.exec(u"INSERT INTO sessions (session_id, user_no, created_at) VALUES (?, ?, ?)"_s,
             {sessionId, userNo, clock_.wallMs()});
    return {issueAccess(userNo, sessionId), issueRefresh(sessionId)};
}

std::optional<Caller> TokenService::verifyAccess(const QString &token) {
    const auto claims = verify(kAccessPurpose, token);
    if (!claims)
        return std::nullopt;
    const QString userNo = claims->value(u"sub"_s).toString();
    const QString sessionId = claims->value(u"sid"_s).toString();
    if (userNo.isEmpty() || sessionId.isEmpty())
        return std::nullopt;
    // A good signature is not enough: the session is looked up on each call, so a revocation or a
    // deactivated account takes effect before the token expires. The user in the token must also
    // own the session.
    const auto active = db_.scalar(
        u"SELECT 1 FROM sessions s JOIN users u ON u.user_no = s.user_no"
        " WHERE s.session_id = ? AND s.user_no = ? AND s.revoked_at IS NULL AND u.deactivated_at IS NULL"_s,
        {sessionId, userNo});
    if (!active.isValid())
        return std::nullopt;
    return Caller{userNo, sessionId};
}

std::optional<IssuedTokens> TokenService::replayOf(const QByteArray &hash, qint64 now) {
    // Expired entries are dropped on each lookup, which keeps the map small; one exactly
    // kReplayGraceMs old still counts.
    rotations_.removeIf([now](const auto &entry) { return now - entry.value().usedAt > kReplayGraceMs; });
    const auto rotation = rotations_.constFind(hash);
    if (rotation == rotations_.cend())
        return std::nullopt;
    const auto successorUsed =
        db_.scalar(u"SELECT used_at IS NOT NULL FROM refresh_tokens WHERE token_hash = ?"_s, {rotation->successorHash});
    // A used successor shows that the client did receive the new pair, so the old token's return
    // is no longer a lost answer. If A was exchanged for B, A yields B again after 20 seconds, but
    // not once B has been used.
    if (!successorUsed.isValid() || successorUsed.toBool())
        return std::nullopt;
    return rotation->issued;
}

IssuedTokens TokenService::refresh(const QString &refreshToken) {
    Transaction tx(db_);
    const QByteArray hash = crypto::sha256(refreshToken.toLatin1());
    auto query = db_.exec(
        u"SELECT r.session_id, r.expires_at, r.used_at, s.user_no, s.revoked_at, u.deactivated_at"
        " FROM refresh_tokens r JOIN sessions s ON s.session_id = r.session_id"
        " JOIN users u ON u.user_no = s.user_no WHERE r.token_hash = ?"_s,
        {hash});
    if (!query.next())
        throw refreshRejected();
    const QString sessionId = query.value(0).toString();
    const QString userNo = query.value(3).toString();
    const qint64 now = clock_.wallMs();
    const bool active = query.value(4).isNull() && query.value(5).isNull();
    if (!query.value(2).isNull() && active) {
        // The answer to its use was lost on the way: the same answer again.
        if (const auto replay = replayOf(hash, now))
            return *replay;
    }
    // This comes before the expiry check, so a used token ends its session even when it has itself
    // expired.
    if (!query.value(2).isNull()) {
        // A used token coming back means it leaked or a client replayed it:
        // end the whole sign-in session.
        db_.exec(u"UPDATE sessions SET revoked_at = ? WHERE session_id = ? AND revoked_at IS NULL"_s,
                 {now, sessionId});
        // The revocation must be committed before the throw, because it has to last although the
        // call fails.
        tx.commit();
        throw refreshRejected();
    }
    if (query.value(1).toLongLong() <= now || !query.value(4).isNull() || !query.value(5).isNull())
        throw refreshRejected();
    db_.exec(u"UPDATE refresh_tokens SET used_at = ? WHERE token_hash = ?"_s, {now, hash});
    IssuedTokens issued{issueAccess(userNo, sessionId), issueRefresh(sessionId)};
    tx.commit();
    // Remembered only after the commit, so if that throws, no pair is kept for replay.
    rotations_.insert(hash, Rotation{issued, crypto::sha256(issued.refreshToken.toLatin1()), now});
    return issued;
}

// Only the signature and claims are examined, not the database, so the session named may already
// be revoked or gone.
std::optional<QString> TokenService::sessionOfSignedAccess(const QString &token) const {
    const auto claims = verifyClaims(kAccessPurpose, token, false);
    const QString sessionId = claims ? claims->value(u"sid"_s).toString() : QString();
    if (sessionId.isEmpty())
        return std::nullopt;
    return sessionId;
}

std::optional<QString> TokenService::sessionOfRefresh(const QString &refreshToken) const {
    // used_at is not consulted, so a token already exchanged still names its session until it
    // expires.
    const auto sessionId =
        db_.scalar(u"SELECT session_id FROM refresh_tokens WHERE token_hash = ? AND expires_at > ?"_s,
                   {crypto::sha256(refreshToken.toLatin1()), clock_.wallMs()});
    if (!sessionId.isValid() || sessionId.isNull())
        return std::nullopt;
    return sessionId.toString();
}

void TokenService::revokeSession(const QString &sessionId) {
    // The revoked_at condition keeps the time of the first revocation when this is called again.
    // Refresh token rows need no change, since refresh reads the state of their session.
    db_.exec(u"UPDATE sessions SET revoked_at = ? WHERE session_id = ? AND revoked_at IS NULL"_s,
             {clock_.wallMs(), sessionId});
}

void TokenService::revokeUser(const QString &userNo) {
    db_.exec(u"UPDATE sessions SET revoked_at = ? WHERE user_no = ? AND revoked_at IS NULL"_s,
             {clock_.wallMs(), userNo});
}

} // namespace plix::devserver
