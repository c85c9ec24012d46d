#pragma once

// What every IM API shares: request options, path segments and reading the
// answer with its schema.

#include "core/async/abort_signal.h"
#include "core/http/http_client.h"
#include "core/schema/parse.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace plix::im {

RequestOptions options(AbortSignal signal, std::optional<QJsonValue> body = std::nullopt, QueryParams query = {});

// Ids are percent-encoded as one path segment.
QString conversationPath(const QString &id, QStringView rest = {});
QString groupPath(const QString &id, QStringView rest = {});
QString messagePath(const QString &id, QStringView rest);
QString segment(const QString &id);

// The envelope's data read by `read`; a failure names "data.<field>".
template<typename T>
QCoro::Task<T> answer(QCoro::Task<QJsonValue> call, T (*read)(const QJsonValue &)) {
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, read, "data");
}

QCoro::Task<> noAnswer(QCoro::Task<QJsonValue> call);

} // namespace plix::im
