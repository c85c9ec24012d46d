#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <initializer_list>
#include <utility>

namespace plix {

// Query parameters in insertion order. Setting a name that exists replaces
// its value in place, so merging keeps the first map's order.
class QueryParams {
public:
    using Entry = std::pair<QString, QJsonValue>;

    QueryParams() = default;
    QueryParams(std::initializer_list<Entry> entries);

    void set(const QString &name, const QJsonValue &value);
    QJsonValue value(const QString &name) const;
    bool contains(const QString &name) const;
    bool isEmpty() const { return entries_.isEmpty(); }
    const QList<Entry> &entries() const { return entries_; }

    // `base` overlaid with `overrides`: the overriding values win.
    static QueryParams merged(const QueryParams &base, const QueryParams &overrides);

    friend bool operator==(const QueryParams &, const QueryParams &) = default;

private:
    QList<Entry> entries_;
};

// Text of a parameter value as sent: strings as they are, integral numbers
// in decimal, other numbers in their shortest form, objects as JSON.
QString queryValueText(const QJsonValue &value);

} // namespace plix
