/*
 * Turns request bodies and JSON fields into typed values or throws a 400 that tells the client
 * what is wrong. The optional readers do the type checks and treat an absent field and an explicit
 * null alike as nullopt; the require readers build on them and refuse nullopt.
 */
#include "devserver/json_input.h"

#include "devserver/api_error.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::devserver::input {
namespace {

ApiError wrongType(const QString &key, const QString &expected) {
    return ApiError::badRequest(u"Field "_s + key + u" must be "_s + expected + u"."_s);
}

} // namespace

QJsonObject jsonObject(const QByteArray &body) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(body, &error);
    // Valid JSON such as `[]` is refused too, because the field readers work on an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ApiError::badRequest(u"The request body must be a JSON object."_s);
    return document.object();
}

QJsonObject jsonObjectOrEmpty(const QByteArray &body) {
    if (body.trimmed().isEmpty())
        return {};
    return jsonObject(body);
}

QString requireString(const QJsonObject &object, const QString &key) {
    auto value = optionalString(object, key);
    // Blank text counts as missing, but accepted text is returned untrimmed, so `" a "` keeps its
    // spaces.
    if (!value || value->trimmed().isEmpty())
        throw ApiError::badRequest(u"Field "_s + key + u" is required."_s);
    return *value;
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key) {
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw wrongType(key, u"a string"_s);
    return value.toString();
}

qint64 requireInteger(const QJsonObject &object, const QString &key) {
    auto value = optionalInteger(object, key);
    if (!value)
        throw ApiError::badRequest(u"Field "_s + key + u" is required."_s);
    return *value;
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key) {
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw wrongType(key, u"an integer"_s);
    const double number = value.toDouble();
    // 3.0 and -3 pass, 1.5 does not, so a caller that needs a lower bound must check it. The range
    // test has to come before the cast, as converting a double outside qint64 is undefined
    // behaviour.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > kMaxSafeInteger)
        throw wrongType(key, u"an integer"_s);
    return static_cast<qint64>(number);
}

std::optional<bool> optionalBool(const QJsonObject &object, const QString &key) {
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw wrongType(key, u"true or false"_s);
    return value.toBool();
}

} // namespace plix::devserver::input
