/*
 * Builds the request options and paths that the IM classes hand to HttpClient, and drains calls
 * whose answer carries nothing to read.
 */
#include "core/im/im_call.h"

#include "core/text/path_component.h"

using namespace Qt::StringLiterals;

namespace plix::im {

RequestOptions options(AbortSignal signal, std::optional<QJsonValue> body, QueryParams query) {
    RequestOptions out;
    out.signal = std::move(signal);
    out.body = std::move(body);
    out.query = std::move(query);
    return out;
}

QString segment(const QString &id) {
    return encodePathComponent(id);
}

// The id is encoded but rest is appended as it stands, so rest must bring its own leading slash.
QString conversationPath(const QString &id, QStringView rest) {
    return u"/api/im/conversations/"_s + segment(id) + rest.toString();
}

QString groupPath(const QString &id, QStringView rest) {
    return u"/api/im/groups/"_s + segment(id) + rest.toString();
}

QString messagePath(const QString &id, QStringView rest) {
    return u"/api/im/messages/"_s + segment(id) + rest.toString();
}

// The value is dropped without a schema check, but an exception from the call still reaches the
// awaiter.
QCoro::Task<> noAnswer(QCoro::Task<QJsonValue> call) {
    co_await std::move(call);
}

} // namespace plix::im
