#pragma once

// Test helper: a copy of a JSON value with one nested value replaced or removed.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

namespace plix::test {

// Sets the value at `path` (object keys, or array indices written as digits);
// an undefined `replacement` removes the field.
inline QJsonValue withValueAt(const QJsonValue &root, const QStringList &path, const QJsonValue &replacement) {
    if (path.isEmpty())
        return replacement;
    const QString head = path.first();
    const QStringList rest = path.mid(1);
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        const qsizetype index = head.toLongLong();
        array[index] = withValueAt(array.at(index), rest, replacement);
        return array;
    }
    QJsonObject object = root.toObject();
    const QJsonValue child = withValueAt(object.value(head), rest, replacement);
    if (child.isUndefined())
        object.remove(head);
    else
        object.insert(head, child);
    return object;
}

} // namespace plix::test
