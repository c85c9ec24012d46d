/*
 * Registers the HTTP routes that send, recall and delete messages, and pushes the outcome to
 * connected clients. A handler reads the JSON body, has one shared MessageSends make the change,
 * pushes an "im.outbox" event through the hub and returns the response data. The change comes
 * before the push, so a call that throws announces nothing. Images take a second step: a timer for
 * each one later marks it ready and pushes a MESSAGE_EDITED event.
 */
#include "devserver/send_routes.h"

#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/json_input.h"
#include "devserver/message_sends.h"
#include "devserver/messages.h"
#include "devserver/realtime_hub.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <QtCore/QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// The processed image gets its address and every member hears that its
// media changed.
void finishImage(ServiceContext &context, const QString &messageId, const QString &url) {
    // The media id and revision in the event are read from the record this call returns, not from
    // the time of sending. An empty record means there is nothing to announce.
    const QJsonObject after = context.messages.makeImageReady(messageId, url);
    if (after.isEmpty())
        return;
    const QString conversationId = after.value(u"conversationId"_s).toString();
    const QJsonObject image = after.value(u"displayPayload"_s).toObject().value(u"image"_s).toObject();
    context.hub.pushToUsers(context.messages.userMembers(conversationId), u"im.outbox"_s,
                            context.messages.conversationEvent(
                                u"MESSAGE_EDITED"_s, conversationId,
                                QJsonObject{{u"messageId"_s, messageId},
                                            {u"mediaChanged"_s, QJsonObject{{u"mediaId"_s, image.value(u"mediaId"_s)},
                                                                            {u"mediaRevision"_s,
                                                                             image.value(u"mediaRevision"_s)}}}}));
}

void announce(ServiceContext &context, const MessageSends::Sent &sent) {
    // The two lists run in parallel: recipients[i] are the users who hear about announced[i], so
    // recipients must be at least as long.
    for (qsizetype i = 0; i < sent.announced.size(); ++i) {
        context.hub.pushToUsers(sent.recipients[i], u"im.outbox"_s,
                                context.messages.outboxEvent(u"MESSAGE_ACCEPTED"_s, sent.announced[i]));
    }
    for (const std::pair<QString, QString> &image : sent.processing) {
        // release() ends the unique_ptr's ownership, so the timer has to free itself once it has
        // fired.
        Timer *timer = context.clock.createTimer(&context.hub).release();
        // The image is captured by value because `sent` is gone when the timer fires; the context
        // is captured by reference and has to outlive the timer.
        QObject::connect(timer, &Timer::timeout, timer, [timer, &context, image] {
            timer->deleteLater();
            finishImage(context, image.first, image.second);
        });
        timer->start(MessageSends::kImageProcessingMs);
    }
}

} // namespace

void addSendRoutes(Router &router, ServiceContext &context) {
    // Each handler copies this shared_ptr, which keeps the MessageSends alive after this function
    // has returned.
    auto sends = std::make_shared<MessageSends>(context.db, context.messages, context.clock);

    router.add("POST", u"/api/im/messages/send"_s, Access::User, [sends, &context](const RouteContext &route) {
        // A single message travels as a batch of one, and first() relies on send() returning a
        // record for it.
        const MessageSends::Sent sent = sends->send(route.user().userNo, {input::jsonObject(route.request.body)});
        announce(context, sent);
        return sent.records.first();
    });
    router.add("POST", u"/api/im/messages/sendBatch"_s, Access::User, [sends, &context](const RouteContext &route) {
        // A missing or non-array "messages" turns into an empty list here and reaches send() that
        // way. One entry that is not an object refuses the whole batch before anything is sent.
        const QJsonValue list = input::jsonObject(route.request.body).value(u"messages"_s);
        QList<QJsonObject> messages;
        for (const QJsonValue &m : list.toArray()) {
            if (!m.isObject())
                throw ApiError::badRequest(u"Field messages must list objects."_s);
            messages << m.toObject();
        }
        const MessageSends::Sent sent = sends->send(route.user().userNo, messages);
        announce(context, sent);
        return QJsonValue(sent.records);
    });
    router.add("POST", u"/api/im/messages/{id}/recall"_s, Access::User, [sends, &context](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        // The operatorEndpointId is checked while the arguments are evaluated, so a body without
        // it fails before recall() changes anything.
        const auto recalled = sends->recall(route.user().userNo, route.params.at(0),
                                            input::requireString(body, u"operatorEndpointId"_s));
        context.hub.pushToUsers(recalled.recipients, u"im.outbox"_s,
                                context.messages.outboxEvent(u"MESSAGE_RECALLED"_s, recalled.record));
        return QJsonValue(recalled.record);
    });
    router.add("POST", u"/api/im/messages/delete-for-me"_s, Access::User, [sends, &context](const RouteContext &route) {
        const QJsonObject body = input::jsonObject(route.request.body);
        const QStringList deleted = sends->deleteForMe(route.user().userNo, body);
        if (!deleted.isEmpty()) {
            // Only the user's own devices: for everyone else nothing changed.
            const QString conversationId = body.value(u"conversationId"_s).toString();
            context.hub.pushToUser(route.user().userNo, u"im.outbox"_s,
                                   context.messages.conversationEvent(
                                       u"MESSAGE_DELETED"_s, conversationId,
                                       QJsonObject{{u"kind"_s, u"DELETE_FOR_ME"_s},
                                                   {u"messageIds"_s, QJsonArray::fromStringList(deleted)}}));
        }
        return QJsonValue(QJsonObject{{u"deletedMessageIds"_s, QJsonArray::fromStringList(deleted)}});
    });
}

} // namespace plix::devserver
