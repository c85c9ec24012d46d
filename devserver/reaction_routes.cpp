/*
 * Connects the HTTP routes for message reactions, stickers and link checks to their stores.
 * Handlers parse and check the input, then pass it to a ReactionStore, MemeStore or LinkCheck that
 * they share through captured pointers. A reaction change also reads the message again and pushes
 * it to the conversation's users when something really changed. The two __dev routes alter the
 * state that the user routes then work with: the host lists and delay of the link check, and the
 * limit on custom stickers.
 */
#include "devserver/reaction_routes.h"

#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/faults.h"
#include "devserver/json_input.h"
#include "devserver/link_check.h"
#include "devserver/meme_store.h"
#include "devserver/messages.h"
#include "devserver/reaction_store.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <QtCore/QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr qint64 kMaxLinkCheckDelayMs = 60'000;

// Sticker addresses follow the address the caller reached us at.
QString originOf(const RouteContext &route) {
    const QByteArray host = route.request.header("host");
    return u"http://"_s + (host.isEmpty() ? u"127.0.0.1"_s : QString::fromLatin1(host));
}

// Reads a sticker id from the path. "abc", "0", "-3" and a number too large for 64 bits all end as
// "No such sticker", because none of them can name one.
qint64 memeIdOf(const QString &text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw ApiError::notFound(u"No such sticker."_s);
    return id;
}

// Reads an optional list of host names. An absent key gives an empty list, but an explicit null is
// not an array and is refused, as is a list with an empty or non-string item.
QStringList hostList(const QJsonObject &body, const QString &key) {
    QStringList out;
    const QJsonValue value = body.value(key);
    if (value.isUndefined())
        return out;
    if (!value.isArray())
        throw ApiError::badRequest(u"Field "_s + key + u" must be a list of host names."_s);
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || item.toString().isEmpty())
            throw ApiError::badRequest(u"Field "_s + key + u" must be a list of host names."_s);
        out << item.toString();
    }
    return out;
}

// Shared by the add and remove routes. It checks the message, the caller's membership, the
// reaction type and the message's state in that order, then changes the row and tells the
// conversation.
QJsonValue changeReaction(ServiceContext &context, ReactionStore &reactions, const RouteContext &route, bool add) {
    const QString messageId = route.params.at(0);
    const QJsonObject record = context.messages.record(messageId);
    if (record.isEmpty())
        throw ApiError::notFound(u"No such message."_s);
    const QString conversationId = record.value(u"conversationId"_s).toString();
    const QString participantId = context.messages.participantOfUser(conversationId, route.user().userNo);
    // A caller outside the conversation gets the same answer as for a missing message, so the
    // reply does not reveal that the message exists.
    if (participantId.isEmpty())
        throw ApiError::notFound(u"No such message."_s);
    const QString type = input::requireString(input::jsonObject(route.request.body), u"reactionTypeId"_s);
    if (!ReactionStore::knownType(type))
        throw ApiError::badRequest(u"Unknown reaction type."_s);
    // This holds for removal too: once a message is no longer NORMAL, its reactions can be neither
    // added nor taken back here.
    if (record.value(u"messageType"_s).toString() == u"SYSTEM_EVENT" ||
        record.value(u"displayStatus"_s).toString() != u"NORMAL")
        throw ApiError::badRequest(u"This message takes no reactions."_s);
    const bool changed = reactions.change(messageId, participantId, type, add);
    // The record loaded above predates the change, so it is read again for both the push and the
    // answer.
    const QJsonObject updated = context.messages.record(messageId);
    // Adding a reaction twice, or removing one that isn't there, pushes nothing; the caller still
    // gets the message with changed set to false.
    if (changed) {
        context.hub.pushToUsers(context.messages.userMembers(conversationId), u"im.outbox"_s,
                                context.messages.outboxEvent(u"MESSAGE_REACTIONS_UPDATED"_s, updated));
    }
    return QJsonObject{{u"changed"_s, changed}, {u"message"_s, updated}};
}

} // namespace

void addReactionRoutes(Router &router, ServiceContext &context) {
    // The handlers hold shared pointers because they run long after this function has returned.
    // The context is captured by reference and must outlive the router's handlers.
    auto reactions = std::make_shared<ReactionStore>(context.db, context.clock);
    auto memes = std::make_shared<MemeStore>(context.db);
    auto links = std::make_shared<LinkCheck>();

    router.add("GET", u"/api/im/reaction-types"_s, Access::User,
               [](const RouteContext &) { return QJsonValue(ReactionStore::catalog()); });
    // The two routes differ only in path and in the flag, which each handler captures by value.
    for (const bool add : {true, false}) {
        router.add("POST", add ? u"/api/im/messages/{id}/reactions/add"_s : u"/api/im/messages/{id}/reactions/remove"_s,
                   Access::User, [&context, reactions, add](const RouteContext &route) {
                       return changeReaction(context, *reactions, route, add);
                   });
    }

    router.add("GET", u"/api/meme/default"_s, Access::User,
               [memes](const RouteContext &route) { return QJsonValue(memes->defaultCatalog(originOf(route))); });
    router.add("GET", u"/api/meme/catalog"_s, Access::User, [memes](const RouteContext &route) {
        return QJsonValue(memes->fullCatalog(originOf(route), route.user().userNo));
    });
    router.add("POST", u"/api/meme/custom/{id}/delete"_s, Access::User, [memes](const RouteContext &route) {
        memes->remove(route.user().userNo, memeIdOf(route.params.at(0)));
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/api/meme/custom/{id}/move-to-front"_s, Access::User, [memes](const RouteContext &route) {
        memes->moveToFront(route.user().userNo, memeIdOf(route.params.at(0)));
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/api/meme/custom/clone"_s, Access::User, [memes](const RouteContext &route) {
        const qint64 source = input::requireInteger(input::jsonObject(route.request.body), u"sourceMemeId"_s);
        // An id in the body that isn't positive is a bad request, whereas memeIdOf answers not
        // found for one in the path.
        if (source <= 0)
            throw ApiError::badRequest(u"Field sourceMemeId must be a positive whole number."_s);
        return QJsonValue(memes->clone(originOf(route), route.user().userNo, source));
    });

    router.add("POST", u"/api/im/link-check"_s, Access::User, [links](const RouteContext &route) {
        const QString url = input::requireString(input::jsonObject(route.request.body), u"url"_s);
        return QJsonValue(QJsonObject{{u"allow"_s, links->allows(url)}});
    });

    router.add("POST", u"/__dev/link-check"_s, Access::Dev, [&context, links](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        // Both link routes hold the same LinkCheck, so these lists decide the answers of
        // /api/im/link-check from now on. A key left out passes an empty list.
        links->configure(hostList(body, u"allow"_s), hostList(body, u"deny"_s));
        // A missing delayMs counts as 0, which adds no fault. Both ends of the range, 0 and 60000,
        // are accepted.
        const qint64 delayMs = input::optionalInteger(body, u"delayMs"_s).value_or(0);
        if (delayMs < 0 || delayMs > kMaxLinkCheckDelayMs)
            throw ApiError::badRequest(u"Field delayMs must be from 0 to 60000."_s);
        // Past 15 s the client gives up: the answer is held back that long.
        if (delayMs > 0)
            context.faults.add(Fault{.pathPrefix = u"/api/im/link-check"_s, .method = "POST", .delayMs = delayMs});
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/__dev/memes"_s, Access::Dev, [memes](const RouteContext &route) {
        const qint64 limit = input::requireInteger(input::jsonObject(route.request.body), u"customLimit"_s);
        if (limit < 0 || limit > 1000)
            throw ApiError::badRequest(u"Field customLimit must be from 0 to 1000."_s);
        // The range check above comes first, so the narrowing to int cannot lose anything.
        memes->setLimit(int(limit));
        return QJsonValue(QJsonValue::Null);
    });
}

} // namespace plix::devserver
