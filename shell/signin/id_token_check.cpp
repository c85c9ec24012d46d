/*
 * Checks that the claims inside an ID token belong to this sign-in, without verifying its
 * signature. The middle part is decoded strictly and parsed as a JSON object, then nonce,
 * audience, issuer and expiry must all hold; the first mismatch gives false.
 */
#include "shell/signin/id_token_check.h"

#include "shell/signin/oauth_values.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// A JSON number that is a whole, non-negative count of seconds (2^53 at most,
// where doubles stop being exact).
bool isWholeSeconds(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && number >= 0 && number <= 9007199254740991.0 && std::floor(number) == number;
}

} // namespace

bool idTokenBound(const QString &token, const IdTokenBinding &binding) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return false;
    const auto payload = decodeBase64Url(parts[1].toLatin1());
    if (!payload || parts[1].toLatin1() != parts[1].toUtf8())
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject claims = document.object();
    // A claim that is missing or not a string becomes nullopt and equals no expected value. An
    // `aud` given as an array is therefore refused, even if it lists this client.
    const auto stringClaim = [&](const QString &name) -> std::optional<QString> {
        const QJsonValue value = claims.value(name);
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    if (stringClaim(u"nonce"_s) != binding.nonce || stringClaim(u"aud"_s) != binding.clientId)
        return false;
    const auto issuer = stringClaim(u"iss"_s);
    if (!issuer || !binding.issuers.contains(*issuer))
        return false;
    const QJsonValue exp = claims.value(u"exp"_s);
    // The range check comes first so that the cast to qint64 is exact. A token whose `exp` equals
    // now has already expired.
    return isWholeSeconds(exp) && static_cast<qint64>(exp.toDouble()) > binding.nowSeconds;
}

} // namespace plix::shell
