/*
 * Serves the AI companion over HTTP and offers development routes that script it. The handlers
 * share one CompanionService, which joins the stored conversation, the answering agent and the
 * table of simulated outages. A user request passes caller() first, then where needed the endpoint
 * check and ensure(), and only then changes the conversation. Most changes end with a push that
 * tells the user's companion lines to look again, and a new user message is also handed to the
 * agent.
 */
#include "devserver/companion_routes.h"

#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/companion_agent.h"
#include "devserver/companion_conversation.h"
#include "devserver/companion_island_routes.h"
#include "devserver/database.h"
#include "devserver/json_input.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <QtCore/QHash>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

const QString kAllUsers = u"*"_s;

// Member order matters: the agent is given a reference to conversation, so conversation must be
// declared, and thus built, before it. Destruction runs in reverse, so the agent goes first.
struct CompanionService {
    explicit CompanionService(ServiceContext &context) : context(context), conversation(context.db, context.clock),
                                                agent(context, conversation) {}

    ServiceContext &context;
    CompanionConversation conversation;
    CompanionAgent agent;
    QHash<QString, int> unavailable; // user number (or "*") -> 403 or 404

    // The caller's user number once the companion is there for them.
    QString caller(const RouteContext &route) const {
        // Checked before availability, so a request without the header gets 400 even while the
        // companion is set as unavailable.
        if (route.request.header("x-plix-im-big-octopus") != "1")
            throw ApiError::badRequest(u"The companion header is missing."_s);
        const QString userNo = route.user().userNo;
        // The user's own entry wins over the one for everybody, and 0 means available. With "*" at
        // 403 and one user at 404, that user gets 404 and the others 403.
        const int status = unavailable.value(userNo, unavailable.value(kAllUsers, 0));
        if (status == 403)
            throw ApiError::forbidden(u"The companion is not available."_s);
        if (status == 404)
            throw ApiError::notFound(u"The companion is not available."_s);
        return userNo;
    }

    // An endpoint that belongs to another user is refused just like one that doesn't exist.
    void requireEndpoint(const QString &userNo, const QString &endpointId) const {
        if (!context.db.scalar(u"SELECT 1 FROM im_endpoints WHERE endpoint_id = ? AND user_no = ?"_s,
                               {endpointId, userNo})
                 .isValid())
            throw ApiError::badRequest(u"Unknown sending endpoint."_s);
    }

    // The event has an empty payload: it says that something changed, not what, so receivers must
    // fetch the new state themselves.
    void changed(const QString &userNo) const {
        context.hub.pushToCompanionLines(userNo, u"big_octopus.changed"_s, QJsonObject());
    }
};

// A missing or empty parameter gives nullopt, which callers can tell from an explicit 0. Texts
// such as "-1", "1.5" or "12abc" give a 400.
std::optional<qint64> querySeq(const RouteContext &route, const QString &key) {
    const QString text = route.request.queryValue(key);
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > input::kMaxSafeInteger)
        throw ApiError::badRequest(u"Query "_s + key + u" must be a whole number."_s);
    return value;
}

} // namespace

void addCompanionRoutes(Router &router, ServiceContext &context) {
    // Each handler captures this pointer by value, which keeps the service alive as long as a
    // handler exists. The service itself holds only a reference to the context.
    auto service = std::make_shared<CompanionService>(context);
    const QString base = u"/api/im/big-octopus"_s;

    router.add("POST", base + u"/conversation"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        return QJsonValue(QJsonObject{{u"conversation"_s, service->conversation.summary(userNo)}});
    });
    router.add("GET", base + u"/messages"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        CompanionConversation::PageQuery query{querySeq(route, u"afterSeq"_s), querySeq(route, u"beforeSeq"_s),
                                               int(querySeq(route, u"limit"_s).value_or(50))};
        // Both values are parsed by now, so a malformed number is reported before the conflict
        // between the two.
        if (query.afterSeq && query.beforeSeq)
            throw ApiError::badRequest(u"Give afterSeq or beforeSeq, not both."_s);
        return QJsonValue(service->conversation.page(userNo, query));
    });
    router.add("POST", base + u"/messages"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        const QJsonObject body = input::jsonObject(route.request.body);
        // Checked before ensure(), so a request from an unknown endpoint doesn't create a
        // conversation.
        service->requireEndpoint(userNo, input::requireString(body, u"senderEndpointId"_s));
        service->conversation.ensure(userNo);
        // The sender is derived from the signed-in user, not taken from the body, and the user's
        // own message is posted as not eligible for notification.
        const auto posted = service->conversation.post(userNo, CompanionConversation::ownerOf(userNo),
                                                       input::requireString(body, u"text"_s),
                                                       input::requireString(body, u"clientMessageId"_s), false);
        // A repeated message causes neither a push nor a second turn of the agent. The caller
        // still gets the message, with deduplicated set to true.
        if (!posted.duplicate) {
            service->changed(userNo);
            service->agent.heardCompanion(userNo);
        }
        return QJsonValue(QJsonObject{{u"message"_s, posted.message}, {u"deduplicated"_s, posted.duplicate}});
    });
    router.add("POST", base + u"/ack"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        const QJsonObject body = input::jsonObject(route.request.body);
        service->requireEndpoint(userNo, input::requireString(body, u"endpointId"_s));
        service->conversation.ensure(userNo);
        // Unlike read and clear, an acknowledgement sends no change event.
        return QJsonValue(service->conversation.ack(userNo, input::requireInteger(body, u"ackedSeq"_s)));
    });
    router.add("POST", base + u"/read"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        const QJsonObject body = input::jsonObject(route.request.body);
        service->requireEndpoint(userNo, input::requireString(body, u"endpointId"_s));
        service->conversation.ensure(userNo);
        const QJsonObject marks = service->conversation.read(userNo, input::requireInteger(body, u"readSeq"_s));
        // Sent after each successful call, without comparing the marks before and after.
        service->changed(userNo);
        return QJsonValue(marks);
    });
    router.add("POST", base + u"/clear-for-me"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        const QJsonObject body = input::jsonObject(route.request.body);
        service->requireEndpoint(userNo, input::requireString(body, u"operatorEndpointId"_s));
        service->conversation.ensure(userNo);
        const QJsonObject marks = service->conversation.clear(userNo);
        service->changed(userNo);
        return QJsonValue(marks);
    });
    router.add("GET", base + u"/notification-settings"_s, Access::User, [service](const RouteContext &route) {
        return QJsonValue(service->conversation.notificationSettings(service->caller(route)));
    });
    router.add("PUT", base + u"/notification-settings"_s, Access::User, [service](const RouteContext &route) {
        const QString userNo = service->caller(route);
        const QJsonObject body = input::jsonObject(route.request.body);
        service->conversation.ensure(userNo);
        // A stale version throws here, so the event below goes out only once the update has
        // succeeded.
        const QJsonObject settings = service->conversation.updateNotificationSettings(
            userNo, input::requireString(body, u"level"_s), input::requireInteger(body, u"expectedVersion"_s));
        service->changed(userNo);
        return QJsonValue(settings);
    });

    // {userNo?, unavailable?: 403 | 404 | null, delayMs?, skip?, activity?, brokenActivity?}
    router.add("POST", u"/__dev/companion"_s, Access::Dev, [service](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        // The user number selects whose availability changes. The script settings further down
        // belong to the one shared agent and apply to everybody, whichever user is named.
        const QString userNo = input::optionalString(body, u"userNo"_s).value_or(kAllUsers);
        // An absent field leaves availability alone, while an explicit null reads as 0 and removes
        // the entry. Removing a user's entry makes the one for "*" count again for that user.
        if (body.contains(u"unavailable"_s)) {
            const int status = body.value(u"unavailable"_s).toInt();
            if (status != 0 && status != 403 && status != 404)
                throw ApiError::badRequest(u"unavailable must be 403, 404 or null."_s);
            if (status)
                service->unavailable.insert(userNo, status);
            else
                service->unavailable.remove(userNo);
        }
        // A reference to the agent's live script, so assignments take effect at once. Omitted
        // fields keep their value, and the answer shows the resulting settings, which lets a body
        // without these fields read them.
        CompanionAgent::Script &script = service->agent.script();
        script.delayMs = input::optionalInteger(body, u"delayMs"_s).value_or(script.delayMs);
        script.skip = input::optionalBool(body, u"skip"_s).value_or(script.skip);
        script.activity = input::optionalBool(body, u"activity"_s).value_or(script.activity);
        script.brokenActivity = input::optionalBool(body, u"brokenActivity"_s).value_or(script.brokenActivity);
        return QJsonValue(QJsonObject{{u"delayMs"_s, script.delayMs},
                                      {u"skip"_s, script.skip},
                                      {u"activity"_s, script.activity},
                                      {u"brokenActivity"_s, script.brokenActivity}});
    });

    // {userNo, text, notificationEligible?}: the companion writes to the user, who hears of it
    // through "big_octopus.changed".
    router.add("POST", u"/__dev/companion/messages"_s, Access::Dev, [service](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        const QString userNo = input::requireString(body, u"userNo"_s);
        service->conversation.ensure(userNo);
        // This path skips caller(), so a message can be written even while the companion is
        // unavailable to the user. It passes no client message id and doesn't wake the agent,
        // which would otherwise answer its own side.
        const auto posted = service->conversation.post(
            userNo, CompanionConversation::kAgentParticipant, input::requireString(body, u"text"_s), {},
            input::optionalBool(body, u"notificationEligible"_s).value_or(true));
        service->changed(userNo);
        return QJsonValue(QJsonObject{{u"message"_s, posted.message}});
    });

    // The island routes go on the same router but share only the context, so simulated outages
    // don't affect them.
    addCompanionIslandRoutes(router, context);
}

} // namespace plix::devserver
