#pragma once

// Bindings of a card template: a value is a literal or a reference
// {"$": path}; a path is "data" or "@" followed by "." segments.

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <optional>

namespace plix {

bool isCardPath(QStringView path);
// The path of a reference, or nullopt for a literal.
std::optional<QString> cardReference(const QJsonValue &value);

// What a resolution reads from: the card's data and the current list item.
struct CardScope {
    const QJsonObject *data = nullptr;
    const QJsonValue *item = nullptr; // null outside a list
};

// Walks own properties only; any missing step (or a step into something that
// is not an object) is absent, an undefined QJsonValue.
QJsonValue readCardPath(QStringView path, const CardScope &scope);
// A literal as it is, a reference read through `scope`.
QJsonValue bindCardValue(const QJsonValue &value, const CardScope &scope);

// Script truthiness: absent, null, false, 0, NaN and "" are false.
bool isTruthy(const QJsonValue &value);

} // namespace plix
