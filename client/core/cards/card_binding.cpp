/*
 * Checks the form of card paths, tells references from literals, and reads a path out of the
 * card's data or the current list item. bindCardValue joins these: cardReference picks out the
 * path and readCardPath walks it. The walk does not check the form again, so a path should have
 * passed isCardPath before it is read.
 */
#include "core/cards/card_binding.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isSegmentStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isSegmentChar(QChar c) {
    return isSegmentStart(c) || (c >= u'0' && c <= u'9');
}

} // namespace

// At least one segment is needed: "data.items" and "@.id" pass, while "data", "@", "data." and
// "data.1a" do not.
bool isCardPath(QStringView path) {
    qsizetype at = 0;
    if (path.startsWith(u"data"))
        at = 4;
    else if (path.startsWith(u'@'))
        at = 1;
    else
        return false;
    int segments = 0;
    while (at < path.size()) {
        if (path[at] != u'.' || at + 1 >= path.size() || !isSegmentStart(path[at + 1]))
            return false;
        at += 2;
        while (at < path.size() && isSegmentChar(path[at]))
            ++at;
        ++segments;
    }
    return segments > 0;
}

std::optional<QString> cardReference(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A second key beside "$" makes the object a literal, so {"$": "data.a", "x": 1} is handed on
    // unread.
    if (object.size() != 1)
        return std::nullopt;
    const QJsonValue path = object.value(u"$"_s);
    if (!path.isString())
        return std::nullopt;
    return path.toString();
}

QJsonValue readCardPath(QStringView path, const CardScope &scope) {
    QJsonValue current;
    qsizetype at = 0;
    if (path.startsWith(u"data")) {
        if (!scope.data)
            return QJsonValue(QJsonValue::Undefined);
        current = *scope.data;
        at = 4;
    } else {
        if (!scope.item)
            return QJsonValue(QJsonValue::Undefined);
        current = *scope.item;
        at = 1;
    }
    while (at < path.size()) {
        // `at` stands on the dot. In "data.ab" it is 4 and `end` moves to 7, so the slice starts
        // at 5 with length 2 and gives "ab".
        qsizetype end = at + 1;
        while (end < path.size() && path[end] != u'.')
            ++end;
        if (!current.isObject())
            return QJsonValue(QJsonValue::Undefined);
        current = current.toObject().value(path.sliced(at + 1, end - at - 1));
        if (current.isUndefined())
            return current;
        at = end;
    }
    return current;
}

QJsonValue bindCardValue(const QJsonValue &value, const CardScope &scope) {
    if (const auto path = cardReference(value))
        return readCardPath(*path, scope);
    return value;
}

bool isTruthy(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return d != 0 && !std::isnan(d);
    }
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

} // namespace plix
