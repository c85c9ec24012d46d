#pragma once

#include "core/errors/error.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

namespace plix::devserver {

// A failure answered to the caller as an envelope: HTTP status, envelope code,
// a message a user may read, optional `data` and optional top-level fields
// (the rate-limit fields sit beside `code`).
class ApiError : public Error {
public:
    ApiError(int httpStatus, int code, QString message, QJsonValue data = QJsonValue::Null,
             QJsonObject topLevel = {});

    int httpStatus() const { return httpStatus_; }
    int code() const { return code_; }
    const QJsonValue &data() const { return data_; }
    const QJsonObject &topLevel() const { return topLevel_; }

    static ApiError badRequest(QString message);
    static ApiError unauthorized(QString message = QStringLiteral("Please sign in again."));
    static ApiError forbidden(QString message);
    static ApiError notFound(QString message);

private:
    int httpStatus_;
    int code_;
    QJsonValue data_;
    QJsonObject topLevel_;
};

} // namespace plix::devserver
