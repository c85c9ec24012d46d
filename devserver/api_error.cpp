/*
 * Builds errors that carry their own HTTP answer. The named factories use one number for both
 * status and envelope code; an error whose two numbers differ, or that carries data or top-level
 * fields, needs the constructor.
 */
#include "devserver/api_error.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {

ApiError::ApiError(int httpStatus, int code, QString message, QJsonValue data, QJsonObject topLevel)
    : Error(u"ApiError"_s, std::move(message)), httpStatus_(httpStatus), code_(code),
      data_(std::move(data)), topLevel_(std::move(topLevel)) {}

ApiError ApiError::badRequest(QString message) {
    return ApiError(400, 400, std::move(message));
}

ApiError ApiError::unauthorized(QString message) {
    return ApiError(401, 401, std::move(message));
}

ApiError ApiError::forbidden(QString message) {
    return ApiError(403, 403, std::move(message));
}

ApiError ApiError::notFound(QString message) {
    return ApiError(404, 404, std::move(message));
}

} // namespace plix::devserver
