#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix::devserver::input {

// Readers for request input. Each throws ApiError 400 naming the field when
// the value is absent (for require*) or has the wrong type.

QJsonObject jsonObject(const QByteArray &body);
// An empty body reads as an empty object.
QJsonObject jsonObjectOrEmpty(const QByteArray &body);

QString requireString(const QJsonObject &object, const QString &key);
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
qint64 requireInteger(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);

// Largest integer a JSON number carries exactly.
inline constexpr qint64 kMaxSafeInteger = 9007199254740991LL;

} // namespace plix::devserver::input
