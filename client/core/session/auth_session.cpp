/*
 * Turns a login response into a session, and reads the user and the expiry out of an access token.
 * tokenClaims does the decoding for both readers, so a token it cannot decode gives nullopt from
 * either. toAuthSession takes the account from decodeUserNo, since the response has no field for
 * it, and throws where the decoders return nullopt.
 */
#include "core/session/auth_session.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringView>

using namespace Qt::StringLiterals;

namespace plix {

AuthSessionError::AuthSessionError(QString message) : Error(u"AuthSessionError"_s, std::move(message)) {}

namespace {

std::optional<QJsonObject> tokenClaims(const QString &token) {
    const QList<QStringView> parts = QStringView(token).split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // Characters outside Latin-1 become '?', which the decoder refuses.
    QByteArray payload = parts.at(1).toLatin1();
    // Tokens use the URL-safe alphabet without padding, while the decoder is called for the
    // standard one. A 10-character payload gets two '=' to reach 12.
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    return json.object();
}

} // namespace

std::optional<QString> decodeUserNo(const QString &token) {
    const std::optional<QJsonObject> claims = tokenClaims(token);
    if (!claims)
        return std::nullopt;
    const QJsonValue sub = claims->value(u"sub"_s);
    if (!sub.isString() || sub.toString().isEmpty())
        return std::nullopt;
    return sub.toString();
}

std::optional<qint64> decodeExpiryMs(const QString &token) {
    const std::optional<QJsonObject> claims = tokenClaims(token);
    const QJsonValue exp = claims ? claims->value(u"exp"_s) : QJsonValue();
    // The upper bound keeps the product within qint64: 1e12 seconds gives 1e15. A fraction is cut
    // before scaling, so 1700000000.9 gives 1700000000000.
    if (!exp.isDouble() || exp.toDouble() <= 0 || exp.toDouble() > 1e12)
        return std::nullopt;
    return static_cast<qint64>(exp.toDouble()) * 1000;
}

AuthSession toAuthSession(const LoginResponse &response) {
    if (response.status != u"LOGIN_COMPLETED")
        throw AuthSessionError(u"Cannot build session from status "_s + response.status);
    if (!response.accessToken || response.accessToken->isEmpty())
        throw AuthSessionError(u"Login response missing access token"_s);
    const std::optional<QString> userNo = decodeUserNo(*response.accessToken);
    if (!userNo)
        throw AuthSessionError(u"Login response token has no userNo subject"_s);
    // An absent island list becomes an empty one, so callers cannot tell the two apart afterwards.
    return {.userNo = *userNo,
            .accessToken = *response.accessToken,
            .refreshToken = response.refreshToken,
            .spaces = response.spaces.value_or(QList<QJsonObject>()),
            .onboardingDecision = response.onboardingDecision,
            .newUser = response.newUser};
}

} // namespace plix
