/*
 * Registers the handlers that let tests steer a running service: push events, post or change
 * messages, inject faults, close sockets, move the clock and mint identity tokens. The message and
 * conversation helpers share one path: check the ids, apply the change through context.messages,
 * then push an im.outbox event through context.hub to the users concerned. Input that fails a
 * check is refused by throwing ApiError, so the steps after that check do not run. The handlers
 * keep no state of their own; what they change lives in the objects of ServiceContext.
 */
#include "devserver/dev_routes.h"

#include "devserver/api_error.h"
#include "devserver/auth_routes.h"
#include "devserver/clock_offset.h"
#include "devserver/faults.h"
#include "devserver/island_pins.h"
#include "devserver/json_input.h"
#include "devserver/messages.h"
#include "devserver/oauth_provider.h"
#include "devserver/read_pool.h"
#include "devserver/realtime_hub.h"
#include "devserver/request_log.h"
#include "devserver/router.h"
#include "devserver/service_context.h"
#include "devserver/spaces.h"
#include "devserver/tokens.h"
#include "devserver/users.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Reads a user number from the body and refuses one the service does not have. The error names the
// field and not the value, so an unknown number under userNo reads "Unknown user userNo."
QString requireKnownUser(ServiceContext &context, const QJsonObject &body, const QString &key) {
    const QString userNo = input::requireString(body, key);
    if (!context.users.exists(userNo))
        throw ApiError::badRequest(u"Unknown user "_s + key + u"."_s);
    return userNo;
}

// Posts a text message on behalf of a participant, who is named directly or found through a user
// number. The stored record is returned in both the new and the duplicate case.
QJsonValue postMessage(ServiceContext &context, const QJsonObject &body) {
    const QString conversationId = input::requireString(body, u"conversationId"_s);
    if (!context.messages.conversationExists(conversationId))
        throw ApiError::badRequest(u"Unknown conversationId."_s);
    // An empty senderParticipantId counts as absent, and only then is senderUserNo read. When a
    // body carries both, the participant id decides and the user number is ignored.
    QString sender = input::optionalString(body, u"senderParticipantId"_s).value_or(QString());
    if (sender.isEmpty()) {
        const QString userNo = input::requireString(body, u"senderUserNo"_s);
        // The lookup answers with an empty string when the user has no participant in this
        // conversation, which becomes a 400 below.
        sender = context.messages.participantOfUser(conversationId, userNo);
        if (sender.isEmpty())
            throw ApiError::badRequest(u"senderUserNo is not a participant of the conversation."_s);
    } else if (!context.messages.participantExists(conversationId, sender)) {
        throw ApiError::badRequest(u"senderParticipantId is not a participant of the conversation."_s);
    }
    const QString text = input::requireString(body, u"text"_s);
    const QString clientMessageId = input::optionalString(body, u"clientMessageId"_s).value_or(QString());
    const auto posted = context.messages.postText(conversationId, sender, text, clientMessageId);
    // A duplicate is answered with its record but pushed to nobody, so repeating a post does not
    // announce the message a second time.
    if (!posted.duplicate) {
        context.hub.pushToUsers(posted.recipients, u"im.outbox"_s,
                                context.messages.outboxEvent(u"MESSAGE_ACCEPTED"_s, posted.record));
    }
    return posted.record;
}

// What the service pushes when a message changes: the record itself, or for
// a media change or the "edit-notice" form only the message's identity.
QJsonValue changeMessage(ServiceContext &context, const QString &messageId, const QString &action,
                         const QJsonObject &body) {
    Messages &messages = context.messages;
    // Looked up before any change for two reasons: an empty record reveals an unknown id, and the
    // conversation id taken from it addresses the events below. An unknown message is therefore
    // reported ahead of an unknown action.
    const QJsonObject before = messages.record(messageId);
    if (before.isEmpty())
        throw ApiError::notFound(u"Unknown message."_s);
    const QString conversationId = before.value(u"conversationId"_s).toString();
    QJsonObject after;
    QJsonObject event;
    if (action == u"edit"_s) {
        after = messages.editText(messageId, input::requireString(body, u"text"_s));
        event = messages.outboxEvent(u"MESSAGE_EDITED"_s, after);
    } else if (action == u"edit-notice"_s) {
        // The stored edit is the same as for "edit"; only the pushed event is smaller. Sequence
        // and version come from the record after the edit, so the notice names the new state.
        after = messages.editText(messageId, input::requireString(body, u"text"_s));
        event = messages.conversationEvent(
            u"MESSAGE_EDITED"_s, conversationId,
            QJsonObject{{u"messageId"_s, messageId},
                        {u"conversationSeq"_s, after.value(u"conversationSeq"_s)},
                        {u"currentVersion"_s, after.value(u"currentVersion"_s)}});
    } else if (action == u"recall"_s) {
        after = messages.recall(messageId);
        event = messages.outboxEvent(u"MESSAGE_RECALLED"_s, after);
    } else if (action == u"react"_s) {
        // A reactions field that is missing or not an array turns into an empty array here and is
        // passed on as such, without a 400.
        after = messages.setReactions(messageId, body.value(u"reactions"_s).toArray());
        event = messages.outboxEvent(u"MESSAGE_REACTIONS_UPDATED"_s, after);
    } else if (action == u"media-ready"_s) {
        // An empty record is the sign that there was no image to make ready. The throw comes
        // before the shared push, so members hear nothing of a failed attempt.
        after = messages.makeImageReady(messageId, input::requireString(body, u"url"_s));
        if (after.isEmpty())
            throw ApiError::badRequest(u"The message has no managed image."_s);
        // The ids for the event sit two levels down, in displayPayload.image of the updated
        // record.
        const QJsonObject image = after.value(u"displayPayload"_s).toObject().value(u"image"_s).toObject();
        event = messages.conversationEvent(
            u"MESSAGE_EDITED"_s, conversationId,
            QJsonObject{{u"messageId"_s, messageId},
                        {u"mediaChanged"_s, QJsonObject{{u"mediaId"_s, image.value(u"mediaId"_s)},
                                                        {u"mediaRevision"_s, image.value(u"mediaRevision"_s)}}}});
    } else if (action == u"delete-for-me"_s) {
        // The deletion concerns a single user, so the event goes to that user alone. The early
        // return keeps this branch away from the push to all members, and the answer is the record
        // as read at the start.
        const QString userNo = requireKnownUser(context, body, u"userNo"_s);
        context.hub.pushToUser(userNo, u"im.outbox"_s,
                               messages.conversationEvent(u"MESSAGE_DELETED"_s, conversationId,
                                                          QJsonObject{{u"kind"_s, u"DELETE_FOR_ME"_s},
                                                                      {u"messageIds"_s, QJsonArray{messageId}}}));
        return before;
    } else {
        throw ApiError::notFound(u"Unknown message change."_s);
    }
    // Reached only when the change went through without a throw, so no event is sent for a refused
    // change.
    context.hub.pushToUsers(messages.userMembers(conversationId), u"im.outbox"_s, event);
    return after;
}

// Handles two kinds of action: "revoke" goes to the message store and answers with the user, while
// the others only push an event and answer with its type. An unknown conversation is refused
// before the action is looked at.
QJsonValue changeConversation(ServiceContext &context, const QString &conversationId, const QString &action,
                              const QJsonObject &body) {
    Messages &messages = context.messages;
    if (!messages.conversationExists(conversationId))
        throw ApiError::notFound(u"Unknown conversation."_s);
    const QStringList members = messages.userMembers(conversationId);
    if (action == u"revoke"_s) {
        // The user must exist, but membership in the conversation is not checked here.
        const QString userNo = requireKnownUser(context, body, u"userNo"_s);
        messages.revoke(conversationId, userNo);
        return QJsonObject{{u"revoked"_s, userNo}};
    }
    QString eventType;
    if (action == u"participant-added"_s)
        eventType = u"PARTICIPANT_ADDED"_s;
    else if (action == u"participant-left"_s)
        eventType = u"PARTICIPANT_LEFT"_s;
    else if (action == u"clear-for-me"_s)
        eventType = u"MESSAGE_DELETED"_s;
    else
        throw ApiError::notFound(u"Unknown conversation change."_s);
    // For the participant events the request body goes out unchanged as the payload, so the caller
    // decides its fields. For "clear-for-me" the body is replaced by a fixed payload whose empty
    // messageIds names no single message.
    QJsonObject payload = body;
    if (action == u"clear-for-me"_s)
        payload = QJsonObject{{u"kind"_s, u"CLEAR_FOR_ME"_s}, {u"messageIds"_s, QJsonArray()}};
    context.hub.pushToUsers(members, u"im.outbox"_s, messages.conversationEvent(eventType, conversationId, payload));
    return QJsonObject{{u"pushed"_s, eventType}};
}

} // namespace

// Each handler captures the context by reference, so the context must outlive the router.
// Placeholders in a path arrive in route.params in their order: for /__dev/messages/m1/recall,
// index 0 is "m1" and index 1 is "recall".
void addDevRoutes(Router &router, ServiceContext &context) {
    router.add("POST", u"/__dev/push"_s, Access::Dev, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const QString userNo = requireKnownUser(context, body, u"userNo"_s);
        const QString event = input::requireString(body, u"event"_s);
        // Event name and data are passed on without being checked against the types the service
        // itself sends, so a test can push any shape.
        const int delivered = context.hub.pushToUser(userNo, event, body.value(u"data"_s));
        return QJsonValue(QJsonObject{{u"delivered"_s, delivered}});
    });
    router.add("POST", u"/__dev/messages"_s, Access::Dev, [&context](const RouteContext &route) {
        return postMessage(context, input::jsonObject(route.request.body));
    });
    // The body may be empty here, since an action such as "recall" reads no field from it.
    router.add("POST", u"/__dev/messages/{id}/{action}"_s, Access::Dev, [&context](const RouteContext &route) {
        return changeMessage(context, route.params.at(0), route.params.at(1),
                             input::jsonObjectOrEmpty(route.request.body));
    });
    router.add("POST", u"/__dev/conversations/{id}/{action}"_s, Access::Dev, [&context](const RouteContext &route) {
        return changeConversation(context, route.params.at(0), route.params.at(1),
                                  input::jsonObjectOrEmpty(route.request.body));
    });
    router.add("POST", u"/__dev/faults"_s, Access::Dev, [&context](const RouteContext &route) {
        // The body is parsed in full before the fault is added, so a refused one leaves the table
        // as it was.
        context.faults.add(FaultTable::fromJson(input::jsonObject(route.request.body)));
        return QJsonValue(QJsonValue::Null);
    });
    // Clearing the faults also lets the reads they hold go.
    router.add("DELETE", u"/__dev/faults"_s, Access::Dev, [&context](const RouteContext &) {
        // The table is emptied before the held reads go, so no old fault is left to hold another
        // read after the release.
        context.faults.clear();
        context.reads.releaseHeld();
        return QJsonValue(QJsonValue::Null);
    });
    // Lets a caller see that a read has reached its hold before it goes on with its next step.
    router.add("GET", u"/__dev/held-reads"_s, Access::Dev, [&context](const RouteContext &) {
        return QJsonValue(QJsonObject{{u"held"_s, context.reads.heldCount()}});
    });
    router.add("POST", u"/__dev/sockets/close"_s, Access::Dev, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        // Unlike the push route, this one does not check that the user exists. The answer carries
        // the count that the hub returned.
        const int closed = context.hub.closeUser(input::requireString(body, u"userNo"_s), u"closed by test"_s);
        return QJsonValue(QJsonObject{{u"closed"_s, closed}});
    });
    router.add("GET", u"/__dev/sockets"_s, Access::Dev, [&context](const RouteContext &) {
        return QJsonValue(QJsonObject{{u"items"_s, context.hub.describe()}});
    });
    router.add("GET", u"/__dev/requests"_s, Access::Dev, [&context](const RouteContext &) {
        return QJsonValue(QJsonObject{{u"items"_s, context.requests.toJson()}});
    });
    router.add("DELETE", u"/__dev/requests"_s, Access::Dev, [&context](const RouteContext &) {
        context.requests.clear();
        return QJsonValue(QJsonValue::Null);
    });
    router.add("POST", u"/__dev/clock/advance"_s, Access::Dev, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const qint64 ms = input::requireInteger(body, u"ms"_s);
        // The LL suffix makes the product 64-bit: 366 days are 31,622,400,000 ms, more than a
        // 32-bit int holds. Zero and negative values are refused, so this route moves the clock
        // only forward.
        if (ms <= 0 || ms > 366LL * 24 * 3600 * 1000)
            throw ApiError::badRequest(u"Field ms must be a positive number of milliseconds up to a year."_s);
        context.clock.advance(ms);
        // Answers with the clock's offset after the advance, not with the ms that was sent.
        return QJsonValue(QJsonObject{{u"offsetMs"_s, context.clock.offsetMs()}});
    });
    // Off: the pins endpoints answer 404, as a service without them does.
    router.add("POST", u"/__dev/island-pins/endpoint"_s, Access::Dev, [&context](const RouteContext &route) {
        // Kept as an optional so that absent and false stay apart: {"available":false} switches
        // the endpoints off, while {} is a 400.
        const auto available = input::optionalBool(input::jsonObject(route.request.body), u"available"_s);
        if (!available)
            throw ApiError::badRequest(u"Field available is required."_s);
        context.pins.setAvailable(*available);
        return QJsonValue(QJsonObject{{u"available"_s, *available}});
    });
    router.add("POST", u"/__dev/spaces/capabilities"_s, Access::Dev, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const QString spaceNo = input::requireString(body, u"spaceNo"_s);
        // The whole body is handed over, spaceNo included; the capability fields are not checked
        // here.
        return QJsonValue(context.spaces.setCapabilities(spaceNo, body));
    });
    // The fake provider's failure switch and the account its consent signs in.
    router.add("POST", u"/__dev/oauth"_s, Access::Dev, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        // The two settings are independent: a body may carry either, both or none, and what it
        // leaves out is not touched.
        if (const auto name = input::optionalString(body, u"failure"_s)) {
            // The name is resolved before anything is set, so an unknown failure changes neither
            // setting.
            const auto failure = OAuthProvider::failureNamed(*name);
            if (!failure)
                throw ApiError::badRequest(u"Unknown failure."_s);
            context.oauth.setFailure(*failure);
        }
        // An email is read only together with a sub. A sub without one sets the account with an
        // empty email.
        if (const auto subject = input::optionalString(body, u"sub"_s))
            context.oauth.setAccount(*subject, input::optionalString(body, u"email"_s).value_or(QString()));
        return QJsonValue(QJsonValue::Null);
    });
    // Mints a signed identity token for any subject, without going through the provider's consent
    // step.
    router.add("POST", u"/__dev/google-id-token"_s, Access::Dev, [&context](const RouteContext &route) {
        const auto body = input::jsonObject(route.request.body);
        const QString subject = input::requireString(body, u"sub"_s);
        // The exp claim is in seconds while the clock gives milliseconds, hence the division; 600
        // adds ten minutes. A clock at 1,700,000,000,000 ms gives 1,700,000,600. Issuer and
        // audience come from the fake provider's constants, so they follow when those change.
        QJsonObject claims{{u"sub"_s, subject},
                           {u"exp"_s, context.clock.wallMs() / 1000 + 600},
                           {u"iss"_s, u"https://"_s + OAuthProvider::kIssuerHost},
                           {u"aud"_s, OAuthProvider::kClientId}};
        // Without an email in the body the claim is left out altogether rather than set to an
        // empty string.
        if (const auto email = input::optionalString(body, u"email"_s))
            claims.insert(u"email"_s, *email);
        return QJsonValue(QJsonObject{{u"idToken"_s, context.tokens.sign(googleIdentityPurpose(), claims)}});
    });
}

} // namespace plix::devserver
