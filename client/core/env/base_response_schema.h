#pragma once

#include "core/env/api_response.h"
#include "core/schema/parse.h"

#include <QtCore/QJsonValue>

#include <utility>

namespace plix {

// The envelope reader of one endpoint: unwraps the envelope (throwing
// ApiResponseError for a failure code) and reads `data` with `readData`,
// naming failures under "data".
template<typename Read>
auto baseResponseSchema(Read readData) {
    // mutable: readers may keep state between calls.
    return [readData = std::move(readData)](const QJsonValue &body) mutable {
        return schema::parse(unwrapBaseResponse(body), readData, QLatin1StringView("data"));
    };
}

} // namespace plix
