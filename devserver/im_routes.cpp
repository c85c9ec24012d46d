/*
 * Registers the /api/im and notification-settings endpoints and translates between HTTP requests
 * and the stores. Handlers for a single conversation take its id from the path, let requireMember
 * refuse outsiders, parse the remaining input and then call ImConversations. Message pages and the
 * participant list go through addRead and build a ConversationReader on the worker's connection;
 * the other conversation routes share one ImConversations on the context's database. Bad input
 * leaves a handler as an ApiError. A changed read mark, conversation setting or hidden flag is
 * pushed to the user's other devices once the store has reported the change.
 */
#include "devserver/im_routes.h"

#include <QtCore/QJsonArray>

#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/im_conversations.h"
#include "devserver/json_input.h"
#include "devserver/json_text.h"
#include "devserver/messages.h"
#include "devserver/notification_preferences.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// The conversation stores over a read worker's own connection.
struct ConversationReader {
    // Must be declared before im, which keeps a reference to it: members are built in this order
    // and destroyed in reverse. For the same reason a copied reader would still point at the first
    // one's messages.
    Messages messages;
    ImConversations im;

    ConversationReader(const ReadContext &read, ServiceContext &context)
        : messages(read.db, context.clock), im(read.db, messages, context.clock) {
        // Taken over from the shared Messages, so that both instances work with the same origin.
        messages.setServiceOrigin(context.messages.serviceOrigin());
    }
};

std::optional<qint64> queryInteger(const RouteContext &route, const QString &key) {
    const QString text = route.request.queryValue(key);
    // A missing key and an empty value such as "limit=" both count as not given. Text like
    // "12abc", a negative number or one above kMaxSafeInteger is a 400, not a default.
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > input::kMaxSafeInteger)
        throw ApiError::badRequest(u"Query "_s + key + u" must be a whole number."_s);
    return value;
}

int queryLimit(const RouteContext &route) {
    // The cap is applied in 64 bits before the cast, so 5000000000 becomes 100 instead of being
    // cut to some other int. 0 passes through: around takes it as the target alone, while page and
    // search raise it to 1.
    return int(std::min<qint64>(queryInteger(route, u"limit"_s).value_or(ImConversations::kDefaultPageSize),
                                ImConversations::kMaxPageSize));
}

// Tells the user's other devices; the one that made the change has the answer.
void pushToOtherDevices(ServiceContext &context, const Caller &caller, const QString &eventType,
                        const QString &conversationId, const QJsonObject &payload) {
    context.hub.pushToUserExcept(caller.userNo, caller.sessionId, u"im.outbox"_s,
                                 context.messages.conversationEvent(eventType, conversationId, payload));
}

} // namespace

void addImRoutes(Router &router, ServiceContext &context) {
    // The handlers hold these shared pointers by value, which keeps both stores alive after this
    // function returns. The context is held by reference, here and inside the stores, so it must
    // outlive the router's handlers.
    auto im = std::make_shared<ImConversations>(context.db, context.messages, context.clock);
    auto preferences = std::make_shared<NotificationPreferences>(context.db);

    router.add("POST", u"/api/im/endpoints/upsert"_s, Access::User, [im](const RouteContext &route) {
        return QJsonValue(im->upsertEndpoint(route.user().userNo, input::jsonObject(route.request.body)));
    });
    router.addRead("GET", u"/api/im/conversations/{id}/messages"_s, Access::User,
                   [&context](const ReadContext &read) {
                       const RouteContext &route = read.route;
                       ConversationReader reader(read, context);
                       const QString id = route.params.at(0);
                       // Runs before the query is parsed, so an outsider gets the 403 even when
                       // the marks are malformed too.
                       reader.im.requireMember(id, route.user().userNo);
                       const auto after = queryInteger(route, u"afterSeq"_s);
                       const auto before = queryInteger(route, u"beforeSeq"_s);
                       // page would silently prefer afterSeq, so a request with both marks is
                       // refused here.
                       if (after && before)
                           throw ApiError::badRequest(u"Give afterSeq or beforeSeq, not both."_s);
                       return jsonText(
                           reader.im.page(id, {.afterSeq = after, .beforeSeq = before, .limit = queryLimit(route)}));
                   });
    router.addRead("GET", u"/api/im/conversations/{id}/messages/around"_s, Access::User,
                   [&context](const ReadContext &read) {
                       const RouteContext &route = read.route;
                       ConversationReader reader(read, context);
                       const QString id = route.params.at(0);
                       reader.im.requireMember(id, route.user().userNo);
                       const auto aroundSeq = queryInteger(route, u"aroundSeq"_s);
                       if (!aroundSeq)
                           throw ApiError::badRequest(u"Query aroundSeq is required."_s);
                       return jsonText(reader.im.around(id, *aroundSeq, queryLimit(route)));
                   });
    router.add("POST", u"/api/im/conversations/{id}/messages/media"_s, Access::User, [im](const RouteContext &route) {
        const QString id = route.params.at(0);
        im->requireMember(id, route.user().userNo);
        QStringList ids;
        // A missing messageIds, or one that is not an array, reads as an empty list and gives an
        // empty answer; a non-string entry inside the list is a 400.
        for (const auto &value : input::jsonObject(route.request.body).value(u"messageIds"_s).toArray()) {
            if (!value.isString())
                throw ApiError::badRequest(u"Field messageIds must list strings."_s);
            // Repeats are dropped and the first occurrence sets the order. The size check below
            // counts distinct ids, so 150 entries naming 80 messages pass.
            if (!ids.contains(value.toString()))
                ids << value.toString();
        }
        if (ids.size() > ImConversations::kMaxPageSize)
            throw ApiError::badRequest(u"Too many messageIds."_s);
        return QJsonValue(im->media(id, ids));
    });
    router.add("GET", u"/api/im/conversations/{id}/messages/search"_s, Access::User, [im](const RouteContext &route) {
        const QString id = route.params.at(0);
        im->requireMember(id, route.user().userNo);
        return QJsonValue(im->search(id, route.request.queryValue(u"keyword"_s), queryInteger(route, u"beforeSeq"_s),
                                     queryLimit(route)));
    });
    // There is no requireMember here: the conversations are named in the body, and batchPull
    // checks each one itself.
    router.add("POST", u"/api/im/messages/batch-pull"_s, Access::User, [im](const RouteContext &route) {
        return QJsonValue(im->batchPull(route.user().userNo, input::jsonObject(route.request.body)));
    });
    router.addRead("GET", u"/api/im/conversations/{id}/participants"_s, Access::User,
                   [&context](const ReadContext &read) {
                       ConversationReader reader(read, context);
                       const QString id = read.route.params.at(0);
                       // The inner call runs first, so an outsider is refused before the list is
                       // read, and its result becomes myParticipantId.
                       return jsonText(reader.im.participants(id, reader.im.requireMember(id, read.user().userNo)));
                   });
    router.add("POST", u"/api/im/conversations/{id}/read"_s, Access::User, [im, &context](const RouteContext &route) {
        const QString id = route.params.at(0);
        const QString mine = im->requireMember(id, route.user().userNo);
        const QJsonObject body = input::jsonObject(route.request.body);
        // Only one's own read mark moves.
        if (input::requireString(body, u"participantId"_s) != mine)
            throw ApiError::forbidden(u"That is not your participant id."_s);
        // markRead returns nullopt when the mark stays where it is, so a repeated or older readSeq
        // sends no push. The pushed value is the stored mark, which can be lower than the one
        // requested. The caller gets null either way.
        if (const auto mark = im->markRead(id, mine, input::requireInteger(body, u"readSeq"_s))) {
            pushToOtherDevices(context, route.user(), u"CONVERSATION_READ"_s, id,
                               {{u"conversationId"_s, id}, {u"participantId"_s, mine}, {u"readSeq"_s, *mark}});
        }
        return QJsonValue(QJsonValue::Null);
    });
    router.add("GET", u"/api/im/conversations/{id}/notification-settings"_s, Access::User,
               [im](const RouteContext &route) {
                   const QString id = route.params.at(0);
                   return QJsonValue(im->notificationSettings(id, im->requireMember(id, route.user().userNo)));
               });
    router.add("PUT", u"/api/im/conversations/{id}/notification-settings"_s, Access::User,
               [im, &context](const RouteContext &route) {
                   const QString id = route.params.at(0);
                   const QString mine = im->requireMember(id, route.user().userNo);
                   const QJsonObject body = input::jsonObject(route.request.body);
                   const auto [settings, changed] =
                       im->updateNotificationSettings(id, mine, input::requireString(body, u"level"_s),
                                                      input::requireInteger(body, u"expectedVersion"_s));
                   // The level may already have been the requested one; then the settings are
                   // returned without telling other devices. A version conflict throws before this
                   // point, so it sends no push.
                   if (changed)
                       pushToOtherDevices(context, route.user(), u"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED"_s, id,
                                          settings);
                   return QJsonValue(settings);
               });
    // Both routes share one handler body. Each lambda copies its own hidden value, since the loop
    // variable is gone by the time a request arrives.
    for (const bool hidden : {true, false}) {
        router.add("POST", hidden ? u"/api/im/conversations/{id}/hide"_s : u"/api/im/conversations/{id}/unhide"_s,
                   Access::User, [im, &context, hidden](const RouteContext &route) {
                       const QString id = route.params.at(0);
                       // requireMember is evaluated as an argument, so membership is settled
                       // before setHidden looks at the kind of conversation: an outsider gets 403,
                       // not 400.
                       if (im->setHidden(id, im->requireMember(id, route.user().userNo), hidden)) {
                           pushToOtherDevices(context, route.user(),
                                              hidden ? u"CONVERSATION_HIDDEN"_s : u"CONVERSATION_UNHIDDEN"_s, id,
                                              {{u"conversationId"_s, id}});
                       }
                       return QJsonValue(QJsonValue::Null);
                   });
    }
    // These settings are keyed by the user alone, so there is no conversation to check membership
    // for.
    router.add("GET", u"/api/me/notification-settings"_s, Access::User, [preferences](const RouteContext &route) {
        return QJsonValue(preferences->get(route.user().userNo));
    });
    router.add("PUT", u"/api/me/notification-settings"_s, Access::User, [preferences](const RouteContext &route) {
        return QJsonValue(preferences->update(route.user().userNo, input::jsonObject(route.request.body)));
    });
}

} // namespace plix::devserver
