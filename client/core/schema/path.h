#pragma once

#include "core/errors/error.h"

#include <QtCore/QLatin1StringView>
#include <QtCore/QStringView>

// Paths of failures are built while a ValidationError travels up through the
// readers, one segment per level, so a successful read never builds one.
namespace plix::schema::detail {

// Rethrows `error` with its path placed under field `key` ("key.rest",
// "key[3]", or `["odd key"]` for keys that are not plain identifiers).
[[noreturn]] void rethrowInField(QLatin1StringView key, const ValidationError &error);
[[noreturn]] void rethrowInField(QStringView key, const ValidationError &error);
// Rethrows `error` with its path placed under element `index` ("[3].rest").
[[noreturn]] void rethrowAtIndex(qsizetype index, const ValidationError &error);

} // namespace plix::schema::detail
