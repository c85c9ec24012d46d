#pragma once

#include "core/env/query_params.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace plix {

// encodeURIComponent: UTF-8, keeping A-Z a-z 0-9 - _ . ! ~ * ' ( ).
QString encodeUriComponent(QStringView text);

// The origin without one trailing "/", then the path; then every query entry
// whose value is neither null nor absent, after "?" (or "&" when the URL
// already has a "?"), in the map's order.
QString buildRequestUrl(const QString &origin, const QString &path, const QueryParams &query);

} // namespace plix
