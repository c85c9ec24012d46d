/*
 * Turns methods into their wire names and response bodies into JSON values, and builds the
 * transport's errors. A body goes first to the parser that works in parts, when there is a pool,
 * and otherwise or on its refusal through one whole parse. Only that whole parse decides that a
 * body is invalid.
 */
#include "core/http/http_transport.h"

#include "core/http/json_parts.h"
#include "core/schema/enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

constexpr schema::EnumName<HttpMethod> kMethodNames[] = {
    {"GET", HttpMethod::Get},     {"POST", HttpMethod::Post},     {"PUT", HttpMethod::Put},
    {"PATCH", HttpMethod::Patch}, {"DELETE", HttpMethod::Delete},
};

} // namespace

QString methodName(HttpMethod method) {
    return schema::nameOf(kMethodNames, method);
}

QJsonValue parseJsonBody(const QByteArray &body, QThreadPool *pool) {
    if (pool) {
        // No value means too small, not cuttable or not parsed, so it is no error yet.
        if (std::optional<QJsonValue> value = parseJsonInParts(body, pool))
            return *std::move(value);
    }
    const auto invalid = [] { return Error(u"SyntaxError"_s, u"Response body is not valid JSON"_s); };
    QJsonParseError error;
    // For an empty or blank body this equals body.size(), hence the bounds check before
    // body[start] is read.
    const qsizetype start = std::find_if_not(body.cbegin(), body.cend(), isJsonSpace) - body.cbegin();
    if (start < body.size() && (body[start] == '{' || body[start] == '[')) {
        // Parsed in place: copying a large answer into a wrapper adds a tenth to its parse.
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            throw invalid();
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    // QJsonDocument holds only objects and arrays: a bare scalar is parsed inside one.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    // The count catches what the added brackets would let through: an empty body becomes [] with
    // no element, and "1,2" becomes [1,2] with two.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw invalid();
    return document.array().first();
}

NetworkError::NetworkError(QString message) : Error(u"NetworkError"_s, std::move(message)) {}

ResponseTooLargeError::ResponseTooLargeError(qint64 limitBytes)
    : Error(u"ResponseTooLargeError"_s, u"The answer is larger than %1 bytes"_s.arg(limitBytes)) {}

} // namespace plix
