#pragma once

#include "core/http/http_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix {

// The path cut at its first "?", with every id-like segment (a UUID, 16 or
// more hex digits, or decimal digits) replaced by ":id".
QString normalizeEndpointPath(const QString &path);

inline const QString APP_API_REQUEST_FAIL = QStringLiteral("app_api_request_fail");

// Properties of APP_API_REQUEST_FAIL for a failed request. Calendar paths are
// reported under a fixed endpoint with a message naming only the error kind.
QJsonObject requestFailureProperties(const SettledRequest &record);

} // namespace plix
