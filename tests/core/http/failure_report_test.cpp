/*
 * Checks what a failed request reveals when it is reported. normalizeEndpointPath cuts the query
 * and replaces segments that look like ids, and requestFailureProperties turns a settled request
 * into the analytics properties, with stricter rules for calendar paths, whose details and error
 * texts are hidden.
 */
#include "core/http/failure_report.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(FailureReport, IdSegmentsBecomeColonId) {
    // Plain numbers, UUIDs and long hex runs count as ids: the one with 17 digits is replaced, the
    // one with 15 is not. Segments such as s12 and v2 mix a letter with digits and stay.
    const struct {
        QString path;
        QString endpoint;
    } cases[] = {
        {u"/api/im/conversations/123/messages/456"_s, u"/api/im/conversations/:id/messages/:id"_s},
        {u"/api/im/conversations/3F2504E0-4F89-11D3-9A0C-0305E82C3301/read"_s, u"/api/im/conversations/:id/read"_s},
        {u"/api/x/0123456789abcdef0/y"_s, u"/api/x/:id/y"_s},
        {u"/api/x/0123456789abcde/y"_s, u"/api/x/0123456789abcde/y"_s}, // 15 hex digits stay
        {u"/api/spaces/s12?cursor=99"_s, u"/api/spaces/s12"_s},
        {u"/api/v2/items"_s, u"/api/v2/items"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeEndpointPath(c.path), c.endpoint) << c.path.toStdString();
}

TEST(FailureReport, CalendarPathsHideTheirDetails) {
    // Paths at or below /api/calendar/me and /dav collapse to one endpoint, and their message is
    // rebuilt from the error kind, or "unknown" without one. The sync path keeps its shape but
    // loses the conversation id, even one like c-9 that is not a number. The prefixes end at a
    // segment border, so /api/calendar/meetings and /davx are ordinary paths.
    const struct {
        QString path;
        std::optional<QString> kind;
        QString endpoint;
        QString message;
    } cases[] = {
        {u"/api/calendar/me"_s, u"http"_s, u"/api/calendar/me/***"_s, u"phone_calendar_http"_s},
        {u"/api/calendar/me/events/77?x=1"_s, u"network"_s, u"/api/calendar/me/***"_s, u"phone_calendar_network"_s},
        {u"/dav/u/cal.ics"_s, u"biz"_s, u"/dav/***"_s, u"phone_calendar_biz"_s},
        {u"/dav#frag"_s, std::nullopt, u"/dav/***"_s, u"phone_calendar_unknown"_s},
        {u"/api/im/conversations/c-9/calendar/sync/snapshot/page"_s, u"malformed"_s,
         u"/api/im/conversations/:id/calendar/sync/snapshot/page"_s, u"calendar_sync_malformed"_s},
        {u"/api/calendar/meetings"_s, u"http"_s, u"/api/calendar/meetings"_s, u"secret detail"_s},
        {u"/davx"_s, u"http"_s, u"/davx"_s, u"secret detail"_s},
    };
    for (const auto &c : cases) {
        // All rows carry the same message, so an expected value other than "secret detail" shows
        // that the text was replaced.
        const SettledRequest record{u"GET"_s, c.path, 500, u"fail"_s, c.kind, 5, u"secret detail"_s, 12};
        const QJsonObject properties = requestFailureProperties(record);
        EXPECT_EQ(properties.value(u"endpoint"_s).toString(), c.endpoint) << c.path.toStdString();
        EXPECT_EQ(properties.value(u"error_message"_s).toString(), c.message) << c.path.toStdString();
    }
}

TEST(FailureReport, PropertiesCarryTheRecord) {
    // Status, code and message are missing here. They must appear as null and not be left out,
    // which comparing the whole object checks along with the absence of extra keys.
    const SettledRequest record{u"POST"_s, u"/api/x/1"_s, std::nullopt, u"fail"_s, u"network"_s,
                                std::nullopt, std::nullopt, 40};
    EXPECT_EQ(requestFailureProperties(record),
              (QJsonObject{{u"endpoint"_s, u"/api/x/:id"_s},
                           {u"method"_s, u"POST"_s},
                           {u"http_status"_s, QJsonValue::Null},
                           {u"error_code"_s, QJsonValue::Null},
                           {u"error_message"_s, QJsonValue::Null},
                           {u"error_kind"_s, u"network"_s},
                           {u"duration_ms"_s, 40},
                           {u"outcome"_s, u"fail"_s}}));
}

} // namespace
} // namespace plix
