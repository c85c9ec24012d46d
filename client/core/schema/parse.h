#pragma once

#include "core/schema/path.h"
#include "core/schema/readers.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>

namespace plix::schema {

// Reads a whole value with `read`. Failure paths start with `root` when it is
// given (e.g. "data" gives "data.items[3].title").
template<typename Read>
ReadResult<Read> parse(const QJsonValue &value, Read &&read, Key root = QLatin1StringView()) {
    try {
        return std::invoke(read, value);
    } catch (const ValidationError &error) {
        if (root.view().isEmpty())
            throw;
        detail::rethrowInField(root.view(), error);
    }
}

// Parses JSON text; throws ValidationError (at `root`) when it is not JSON.
QJsonValue parseJsonText(const QByteArray &json, Key root = QLatin1StringView());

// Parses JSON text and reads it with `read`.
template<typename Read>
ReadResult<Read> parseJson(const QByteArray &json, Read &&read, Key root = QLatin1StringView()) {
    return parse(parseJsonText(json, root), read, root);
}

} // namespace plix::schema
