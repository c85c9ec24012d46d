/*
 * Keeps named JSON values in an ordered list and turns a value into the text to send. Construction
 * and merging both go through set(), so a name occurs at most once and a lookup can stop at its
 * first match.
 */
#include "core/env/query_params.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

QueryParams::QueryParams(std::initializer_list<Entry> entries) {
    for (const auto &[name, value] : entries)
        set(name, value);
}

void QueryParams::set(const QString &name, const QJsonValue &value) {
    for (auto &entry : entries_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    entries_.append({name, value});
}

QJsonValue QueryParams::value(const QString &name) const {
    for (const auto &entry : entries_) {
        if (entry.first == name)
            return entry.second;
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool QueryParams::contains(const QString &name) const {
    // A name stored with an undefined value counts as absent, though it stays in entries(); a
    // stored null counts as present.
    return !value(name).isUndefined();
}

QueryParams QueryParams::merged(const QueryParams &base, const QueryParams &overrides) {
    QueryParams result = base;
    // Base a=1, b=2 with overrides b=3, c=4 gives a=1, b=3, c=4.
    for (const auto &[name, value] : overrides.entries_)
        result.set(name, value);
    return result;
}

QString queryValueText(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == 0)
            return u"0"_s; // also for -0
        // Keeps large whole numbers free of an exponent: 1500000 stays "1500000", while 1e21 takes
        // the form below.
        if (std::trunc(number) == number && std::fabs(number) < 1e21)
            return QString::number(number, 'f', 0);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and undefined give an empty text, the same as an empty string value.
    return {};
}

} // namespace plix
