#pragma once

#include "core/errors/error.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace plix {

// A value that cannot stand as one path segment of a URL.
class InvalidPathComponentError : public Error {
public:
    explicit InvalidPathComponentError(QString message);
};

// Percent-encodes `component` as encodeURIComponent does (UTF-8, upper-case
// hex; A-Z a-z 0-9 - _ . ! ~ * ' ( ) kept), for use as one path segment.
// Throws InvalidPathComponentError for "", "." and ".." (which would change
// the path instead of naming something in it) and for lone surrogates.
QString encodePathComponent(QStringView component);

} // namespace plix
