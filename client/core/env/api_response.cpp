/*
 * Turns a response envelope into its data or an exception. unwrapBaseResponse() checks the shape
 * first, then the code; for a 429, failureData() moves the retry fields from the envelope's top
 * level into the error's data, where rateLimit() looks for them.
 */
#include "core/env/api_response.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

const QString kRetryAfterSeconds = u"retryAfterSeconds"_s;
const QString kLimitScope = u"limitScope"_s;

QJsonValue failureData(double code, const QJsonObject &envelope) {
    const QJsonValue retryAfter = envelope.value(kRetryAfterSeconds);
    // A 429 without a numeric wait keeps the envelope's data like other failures.
    if (code != 429 || !retryAfter.isDouble())
        return envelope.value(u"data"_s);
    QJsonObject record{{kRetryAfterSeconds, retryAfter}};
    if (const QJsonValue scope = envelope.value(kLimitScope); scope.isString())
        record.insert(kLimitScope, scope);
    return record;
}

} // namespace

ApiResponseError::ApiResponseError(double code, QString message, QJsonValue data, std::optional<int> httpStatus)
    : Error(u"ApiResponseError"_s, std::move(message)), code_(code), data_(std::move(data)),
      httpStatus_(httpStatus) {}

std::optional<RateLimit> ApiResponseError::rateLimit() const {
    if (code_ != 429 || !data_.isObject())
        return std::nullopt;
    const QJsonObject record = data_.toObject();
    const QJsonValue retryAfter = record.value(kRetryAfterSeconds);
    if (!retryAfter.isDouble())
        return std::nullopt;
    RateLimit limit{retryAfter.toDouble(), std::nullopt};
    if (const QJsonValue scope = record.value(kLimitScope); scope.isString())
        limit.limitScope = scope.toString();
    return limit;
}

QJsonValue unwrapBaseResponse(const QJsonValue &body, std::optional<int> httpStatus) {
    const QJsonObject envelope = body.toObject();
    const QJsonValue code = envelope.value(u"code"_s);
    // toObject() gives an empty object for other JSON types, so reading the code above is
    // harmless. A code sent as the string "0" is malformed too.
    if (!body.isObject() || !code.isDouble())
        throw Error(u"Error"_s, kMalformedEnvelopeMessage);
    if (code.toDouble() == 0) {
        const QJsonValue data = envelope.value(u"data"_s);
        // Success without data yields JSON null, so callers need not handle Undefined.
        return data.isUndefined() ? QJsonValue(QJsonValue::Null) : data;
    }
    const QJsonValue message = envelope.value(u"message"_s);
    // Only an absent or null message gets the default text; an empty string stays empty.
    QString text = message.isUndefined() || message.isNull() ? u"request failed"_s : message.toString();
    throw ApiResponseError(code.toDouble(), std::move(text), failureData(code.toDouble(), envelope), httpStatus);
}

} // namespace plix
