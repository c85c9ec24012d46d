/*
 * Serves the card state and card action calls of a conversation, and the development controls that
 * alter their answers. One CardStore and one CardSwitches are made at registration and shared by
 * the handlers that capture them, so a code set through /__dev/cards shows in the next ordinary
 * call. State and action calls check membership, then the body, then the switch, and only then
 * turn to the store. Changes to a card are announced to the conversation's members over the
 * realtime hub.
 */
#include "devserver/card_routes.h"

#include "devserver/api_error.h"
#include "devserver/card_store.h"
#include "devserver/faults.h"
#include "devserver/json_input.h"
#include "devserver/messages.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <QtCore/QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// The limit is also written out in the error texts of stateIds, so they must be changed together.
constexpr int kMaxStateIds = 20;

const QStringList kStateCodes = {u"cards_disabled"_s};
const QStringList kActionCodes = {u"not_found"_s, u"not_allowed"_s, u"expired"_s,
                                  u"rate_limited"_s, u"cards_disabled"_s, u"read_only"_s};

// What the test controls switched on: an answer code instead of the real one.
struct CardSwitches {
    // Empty means that the real answer is given; the same holds for actionCode.
    QString stateCode;
    QString actionCode;
};

// A conversation that does not exist and one the user is not in get the same answer, so an
// outsider cannot learn from it which ids exist.
void requireMember(ServiceContext &context, const QString &conversationId, const QString &userNo) {
    if (!context.messages.conversationExists(conversationId) ||
        context.messages.participantOfUser(conversationId, userNo).isEmpty())
        throw ApiError::notFound(u"Unknown conversation."_s);
}

// One bad entry rejects the whole request. Ids keep their order, duplicates included, so a
// repeated id brings its card twice.
QStringList stateIds(const QJsonObject &body) {
    const QJsonValue ids = body.value(u"messageIds"_s);
    const QJsonArray list = ids.toArray();
    if (!ids.isArray() || list.isEmpty() || list.size() > kMaxStateIds)
        throw ApiError::badRequest(u"Field messageIds must list 1 to 20 message ids."_s);
    QStringList out;
    for (const QJsonValue &id : list) {
        if (!id.isString() || id.toString().isEmpty())
            throw ApiError::badRequest(u"Field messageIds must list 1 to 20 message ids."_s);
        out.append(id.toString());
    }
    return out;
}

// To every member's sockets, except the one of the session that made the
// change: its answer already carries the new card.
void announce(ServiceContext &context, const QString &conversationId, const QStringList &deps,
              const std::optional<Caller> &actor = std::nullopt) {
    // A change that touched no dependency sends no event.
    if (deps.isEmpty())
        return;
    const QJsonObject data{{u"deps"_s, QJsonArray::fromStringList(deps)}};
    for (const QString &userNo : context.messages.userMembers(conversationId)) {
        // The actor's other devices still need the event, so only the one session is left out and
        // not the whole user.
        if (actor && actor->userNo == userNo)
            context.hub.pushToUserExcept(userNo, actor->sessionId, u"card.changed"_s, data);
        else
            context.hub.pushToUser(userNo, u"card.changed"_s, data);
    }
}

// Works out a switch's next value: an absent key keeps the current one, null clears it, and a
// known code replaces it. With "expired" set, {"actionCode": null} gives an empty string, while {}
// leaves "expired" in place.
QString switchCode(const QJsonObject &body, const QString &key, const QStringList &allowed, const QString &current) {
    if (!body.contains(key))
        return current;
    const QJsonValue value = body.value(key);
    if (value.isNull())
        return {};
    if (!value.isString() || !allowed.contains(value.toString()))
        throw ApiError::badRequest(u"Field "_s + key + u" is not a known code."_s);
    return value.toString();
}

} // namespace

void addCardRoutes(Router &router, ServiceContext &context) {
    // The handlers hold these pointers by value, which keeps both objects alive after this
    // function returns. The context is captured by reference and must outlive the router's
    // handlers.
    auto store = std::make_shared<CardStore>(context.db);
    auto switches = std::make_shared<CardSwitches>();

    router.add("POST", u"/api/im/conversations/{}/cards/state"_s, Access::User,
               [&context, store, switches](const RouteContext &route) {
                   const QString conversationId = route.params.at(0);
                   requireMember(context, conversationId, route.user().userNo);
                   const QStringList ids = stateIds(input::jsonObject(route.request.body));
                   if (!switches->stateCode.isEmpty())
                       return QJsonValue(QJsonObject{{u"code"_s, switches->stateCode}});
                   QJsonArray cards;
                   for (const QString &id : ids) {
                       // Messages of another conversation are left out without an error: three ids
                       // with one from elsewhere give two cards. Without this check, membership
                       // here would open cards of other conversations.
                       if (store->conversationOf(id) == conversationId)
                           cards.append(QJsonObject{{u"messageId"_s, id}, {u"attachedCard"_s, store->card(id)}});
                   }
                   return QJsonValue(QJsonObject{{u"cards"_s, cards}});
               });

    router.add("POST", u"/api/im/conversations/{}/cards/{}/actions"_s, Access::User,
               [&context, store, switches](const RouteContext &route) {
                   const QString conversationId = route.params.at(0);
                   const QString messageId = route.params.at(1);
                   requireMember(context, conversationId, route.user().userNo);
                   const QJsonObject body = input::jsonObject(route.request.body);
                   if (!switches->actionCode.isEmpty())
                       return QJsonValue(QJsonObject{{u"code"_s, switches->actionCode}});
                   // Membership was checked only for the conversation in the path, so the message
                   // must be shown to belong to it before the store acts.
                   if (store->conversationOf(messageId) != conversationId)
                       return QJsonValue(QJsonObject{{u"code"_s, u"not_found"_s}});
                   const CardStore::ActionOutcome outcome = store->act(messageId, body);
                   announce(context, conversationId, outcome.changedDeps, route.caller);
                   return QJsonValue(outcome.answer);
               });

    // {stateCode, actionCode}: answer every call with that code (null: normally);
    // {conversationId, delayMs}: hold that conversation's card calls back.
    router.add("POST", u"/__dev/cards"_s, Access::Dev, [&context, switches](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        switches->stateCode = switchCode(body, u"stateCode"_s, kStateCodes, switches->stateCode);
        switches->actionCode = switchCode(body, u"actionCode"_s, kActionCodes, switches->actionCode);
        if (const auto delayMs = input::optionalInteger(body, u"delayMs"_s)) {
            if (*delayMs <= 0 || *delayMs > 120'000)
                throw ApiError::badRequest(u"Field delayMs must be 1 to 120000."_s);
            Fault fault;
            // The prefix stops at "/cards", so it covers both the state and the actions path of
            // that conversation.
            fault.pathPrefix = u"/api/im/conversations/"_s + input::requireString(body, u"conversationId"_s) +
                               u"/cards"_s;
            fault.delayMs = *delayMs;
            fault.times = int(input::optionalInteger(body, u"times"_s).value_or(-1));
            context.faults.add(fault);
        }
        return QJsonValue(QJsonObject{{u"stateCode"_s, switches->stateCode}, {u"actionCode"_s, switches->actionCode}});
    });

    // {messageId, data, validUntilMs}: changes a card on the service's side and
    // announces it, as another device's action would.
    router.add("POST", u"/__dev/cards/update"_s, Access::Dev, [&context, store](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        const QString messageId = input::requireString(body, u"messageId"_s);
        // The outer optional tells whether validUntilMs was sent at all, the inner one whether it
        // holds a time. An absent key leaves the outer one unset; null sets it with an empty inner
        // one.
        std::optional<std::optional<qint64>> validUntil;
        if (body.contains(u"validUntilMs"_s))
            validUntil = body.value(u"validUntilMs"_s).isNull() ? std::optional<qint64>()
                                                                : input::optionalInteger(body, u"validUntilMs"_s);
        const QStringList deps = store->update(messageId, body.value(u"data"_s).toObject(), validUntil);
        // No actor is passed, so no session is left out of the announcement.
        announce(context, store->conversationOf(messageId), deps);
        return QJsonValue(store->card(messageId));
    });
}

} // namespace plix::devserver
