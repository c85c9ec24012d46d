/*
 * Builds the properties of a failure event from a settled request and replaces ids in its path.
 * requestFailureProperties starts from the normalised path and the recorded message, then
 * overrides both for the calendar and DAV paths it recognises.
 */
#include "core/http/failure_report.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

bool isIdSegment(const QString &segment) {
    // Anchored to the whole segment: "42" and a 16-digit hex string match, while "deadbeef" and
    // "v2" stay as they are.
    static const QRegularExpression id(
        uR"(^(?:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{16,}|\d+)$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return id.match(segment).hasMatch();
}

bool isUnder(const QString &path, const QString &root) {
    // The slash keeps "/davos" from counting as part of "/dav".
    return path == root || path.startsWith(root + u'/');
}

// JSON null keeps the key in the object when there is no text.
QJsonValue orNull(const std::optional<QString> &text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString normalizeEndpointPath(const QString &path) {
    QStringList segments = path.section(u'?', 0, 0).split(u'/');
    for (QString &segment : segments) {
        if (isIdSegment(segment))
            segment = u":id"_s;
    }
    return segments.join(u'/');
}

QJsonObject requestFailureProperties(const SettledRequest &record) {
    static const QRegularExpression calendarSync(
        uR"(^/api/im/conversations/[^/]+/calendar/sync/(status|snapshot/begin|snapshot/page|changes|series|apply|bulk-confirm)$)"_s);
    const QString kind = record.errorKind.value_or(u"unknown"_s);
    QString endpoint = normalizeEndpointPath(record.path);
    QJsonValue message = orNull(record.errorMessage);

    // Cuts at "#" too, which normalizeEndpointPath leaves in, so "/dav#x" still counts as "/dav".
    static const QRegularExpression cut(u"[?#]"_s);
    const QString bare = record.path.section(cut, 0, 0);
    if (isUnder(bare, u"/dav"_s) || isUnder(bare, u"/api/calendar/me"_s)) {
        endpoint = isUnder(bare, u"/dav"_s) ? u"/dav/***"_s : u"/api/calendar/me/***"_s;
        message = u"phone_calendar_"_s + kind;
    } else if (const auto match = calendarSync.match(record.path); match.hasMatch()) {
        // The conversation segment can be any text, so "abc" becomes ":id" here although
        // isIdSegment would keep it; only the operation name survives.
        endpoint = u"/api/im/conversations/:id/calendar/sync/"_s + match.captured(1);
        message = u"calendar_sync_"_s + kind;
    }
    return {{u"endpoint"_s, endpoint},
            {u"method"_s, record.method},
            {u"http_status"_s, record.httpStatus ? QJsonValue(*record.httpStatus) : QJsonValue(QJsonValue::Null)},
            {u"error_code"_s, record.errorCode ? QJsonValue(*record.errorCode) : QJsonValue(QJsonValue::Null)},
            {u"error_message"_s, message},
            {u"error_kind"_s, orNull(record.errorKind)},
            {u"duration_ms"_s, record.durationMs},
            {u"outcome"_s, u"fail"_s}};
}

} // namespace plix
