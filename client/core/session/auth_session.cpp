/*
 * Turns a login response into a session, taking the user number from the access token's payload
 * rather than from a field of the response. toAuthSession checks the status, then the token, then
 * what decodeUserNo finds in it, and throws at the first check that fails. A session built here
 * therefore has a non-empty access token and user number.
 */
#include "core/session/auth_session.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringView>

using namespace Qt::StringLiterals;

namespace plix {

AuthSessionError::AuthSessionError(QString message) : Error(u"AuthSessionError"_s, std::move(message)) {}

std::optional<QString> decodeUserNo(const QString &token) {
    const QList<QStringView> parts = QStringView(token).split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // Characters outside Latin-1 become '?', which the decoder refuses.
    QByteArray payload = parts.at(1).toLatin1();
    // Token payloads use the URL-safe base64 alphabet without padding, while the decoder's
    // defaults expect the standard one, so the text is mapped and padded first. A payload of 22
    // characters gets two '=' to reach 24.
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    // Without the abort option the decoder would skip invalid characters and return altered bytes.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonValue sub = json.object().value(u"sub"_s);
    if (!sub.isString() || sub.toString().isEmpty())
        return std::nullopt;
    return sub.toString();
}

AuthSession toAuthSession(const LoginResponse &response) {
    if (response.status != u"LOGIN_COMPLETED")
        throw AuthSessionError(u"Cannot build session from status "_s + response.status);
    if (!response.accessToken || response.accessToken->isEmpty())
        throw AuthSessionError(u"Login response missing access token"_s);
    const std::optional<QString> userNo = decodeUserNo(*response.accessToken);
    if (!userNo)
        throw AuthSessionError(u"Login response token has no userNo subject"_s);
    return {.userNo = *userNo,
            .accessToken = *response.accessToken,
            .refreshToken = response.refreshToken,
            .spaces = response.spaces.value_or(QList<QJsonObject>()),
            .onboardingDecision = response.onboardingDecision,
            .newUser = response.newUser};
}

} // namespace plix
