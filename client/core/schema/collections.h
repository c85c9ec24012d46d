#pragma once

#include "core/schema/path.h"
#include "core/schema/readers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>

namespace plix::schema {

// Result of a lenient array read: the items that read, and how many did not.
template<typename T>
struct LenientList {
    QList<T> items;
    qsizetype skipped = 0;

    bool operator==(const LenientList &) const = default;
};

namespace detail {

// Elements `from` to `to` (not included) read with `read`; the first bad one
// fails with its index in the path.
template<typename Read>
QList<ReadResult<Read>> readElements(const QJsonArray &array, qsizetype from, qsizetype to, Read &read) {
    QList<ReadResult<Read>> items;
    items.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        try {
            items.append(std::invoke(read, array.at(i)));
        } catch (const ValidationError &error) {
            rethrowAtIndex(i, error);
        }
    }
    return items;
}

} // namespace detail

// Reads every element with `read`; one bad element fails the whole array.
template<typename Read>
QList<ReadResult<Read>> readArray(const QJsonValue &value, Read &&read) {
    if (!value.isArray())
        failType(value, QLatin1StringView("array"));
    const QJsonArray array = value.toArray();
    return detail::readElements(array, 0, array.size(), read);
}

// Reads every element with `read`, skipping (and counting) the bad ones. The
// value itself must still be an array.
template<typename Read>
LenientList<ReadResult<Read>> readLenientArray(const QJsonValue &value, Read &&read) {
    if (!value.isArray())
        failType(value, QLatin1StringView("array"));
    const QJsonArray array = value.toArray();
    LenientList<ReadResult<Read>> result;
    result.items.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            result.items.append(std::invoke(read, array.at(i)));
        } catch (const ValidationError &) {
            ++result.skipped;
        }
    }
    return result;
}

// Reads an object used as a map from its keys to values read by `read`.
template<typename Read>
QMap<QString, ReadResult<Read>> readMap(const QJsonValue &value, Read &&read) {
    if (!value.isObject())
        failType(value, QLatin1StringView("object"));
    const QJsonObject object = value.toObject();
    QMap<QString, ReadResult<Read>> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        try {
            map.insert(key, std::invoke(read, QJsonValue(it.value())));
        } catch (const ValidationError &error) {
            detail::rethrowInField(QStringView(key), error);
        }
    }
    return map;
}

// Reader forms of the above, for use as field readers:
//   o.required("partners", schema::arrayOf(readPerson))
template<typename Read>
auto arrayOf(Read read) {
    return [read = std::move(read)](const QJsonValue &value) mutable { return readArray(value, read); };
}

template<typename Read>
auto lenientArrayOf(Read read) {
    return [read = std::move(read)](const QJsonValue &value) mutable { return readLenientArray(value, read); };
}

template<typename Read>
auto mapOf(Read read) {
    return [read = std::move(read)](const QJsonValue &value) mutable { return readMap(value, read); };
}

} // namespace plix::schema
