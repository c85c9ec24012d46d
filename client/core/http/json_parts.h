#pragma once

// Parsing a large JSON answer in parts on a thread pool: the answer's one big
// array (the answer itself, or a member of its top-level object) is cut
// between elements and each run of elements parsed on its own.

#include "core/schema/key.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QList>

#include <optional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

// The four characters JSON allows between tokens.
constexpr bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where `json` can be cut: its largest array directly under the top level,
// and the commas between that array's elements nearest to `parts - 1` even
// cuts. Nothing when the text is not an object or array with such an array,
// has no room for a cut, or is not shaped as JSON (the caller's ordinary
// parse then reports it).
struct JsonArrayCuts {
    qsizetype arrayBegin = 0; // the array's '['
    qsizetype arrayEnd = 0;   // one past its ']'
    // The member holding the array; nothing when the text is the array.
    std::optional<QString> memberKey;
    QList<qsizetype> commas;
};
std::optional<JsonArrayCuts> findJsonArrayCuts(const QByteArray &json, qsizetype parts);

// The value of `json` parsed in parts on `pool`, equal to a whole parse of
// it; nothing when it is too small to be worth it, cannot be cut, or does
// not parse (the caller's ordinary parse then reports why).
std::optional<QJsonValue> parseJsonInParts(const QByteArray &json, QThreadPool *pool);

// A stored JSON object or array: parsed in parts on `pool` when that pays,
// else whole. Throws ValidationError (at `root`) when it is not JSON.
QJsonValue parseStoredJson(const QByteArray &json, QThreadPool *pool, schema::Key root = QLatin1StringView());

} // namespace plix
