/*
 * Sends messages and acts on existing ones by posting JSON and reading typed answers through
 * im::answer; the list of reaction types is the one GET. The five single sends share the private
 * send method, and the batch send has its own path and list reader. Actions on one message put its
 * id in the path, while deletions carry their ids in the body.
 */
#include "core/im/im_message_actions_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"
#include "core/messages/message_schema.h"
#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// im::answer takes a plain function pointer with one parameter, so this wrapper fixes the element
// reader for schema::readArray and lets the result type be deduced as a list of messages.
QList<ImMessage> readRecordList(const QJsonValue &value) {
    return schema::readArray(value, readImMessage);
}

} // namespace

// All five single sends post to this one path, so nothing but the body tells the service what kind
// of message it is. The method called has no influence: a body given to the wrong sender produces
// the same request.
QCoro::Task<ImMessage> ImMessageActionsApi::send(QJsonObject body, AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/messages/send"_s, im::options(std::move(signal), std::move(body))),
                      readImMessage);
}

QCoro::Task<ImMessage> ImMessageActionsApi::sendTextMessage(QJsonObject body, AbortSignal signal) {
    return send(std::move(body), std::move(signal));
}

QCoro::Task<ImMessage> ImMessageActionsApi::sendImageMessage(QJsonObject body, AbortSignal signal) {
    return send(std::move(body), std::move(signal));
}

QCoro::Task<ImMessage> ImMessageActionsApi::sendVideoMessage(QJsonObject body, AbortSignal signal) {
    return send(std::move(body), std::move(signal));
}

QCoro::Task<ImMessage> ImMessageActionsApi::sendVoiceMessage(QJsonObject body, AbortSignal signal) {
    return send(std::move(body), std::move(signal));
}

QCoro::Task<ImMessage> ImMessageActionsApi::sendStickerMessage(QJsonObject body, AbortSignal signal) {
    return send(std::move(body), std::move(signal));
}

// One request covers the whole batch, so a failed call or an answer that does not read yields an
// exception and no partial list.
QCoro::Task<QList<ImMessage>> ImMessageActionsApi::sendBatchMessages(QJsonObject body, AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/messages/sendBatch"_s, im::options(std::move(signal), std::move(body))),
                      readRecordList);
}

QCoro::Task<QString> ImMessageActionsApi::transcribeVoiceMessage(QString messageId, AbortSignal signal) {
    return im::answer(http_.post(im::messagePath(messageId, u"/transcribe"), im::options(std::move(signal))),
                      readVoiceTranscript);
}

QCoro::Task<ImReactionCatalog> ImMessageActionsApi::listReactionTypes(AbortSignal signal) {
    return im::answer(http_.get(u"/api/im/reaction-types"_s, im::options(std::move(signal))), readImReactionCatalog);
}

// The flag selects only the path; the body is the same both ways. With message id "m1" and add =
// false the request goes to /api/im/messages/m1/reactions/remove.
QCoro::Task<ImReactionChange> ImMessageActionsApi::changeMessageReaction(QString messageId, QString reactionTypeId,
                                                                         bool add, AbortSignal signal) {
    return im::answer(http_.post(im::messagePath(messageId, add ? u"/reactions/add" : u"/reactions/remove"),
                                 im::options(std::move(signal), writeReactionChange(reactionTypeId))),
                      readImReactionChange);
}

// Answers a full message record, read by the same reader as a sent message, so callers can handle
// both alike.
QCoro::Task<ImMessage> ImMessageActionsApi::recallMessage(QString messageId, QString operatorEndpointId,
                                                          AbortSignal signal) {
    return im::answer(http_.post(im::messagePath(messageId, u"/recall"),
                                 im::options(std::move(signal), writeOperatorEndpoint(operatorEndpointId))),
                      readImMessage);
}

QCoro::Task<QStringList> ImMessageActionsApi::deleteMessagesForMe(ImDeleteForMe request, AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/messages/delete-for-me"_s,
                                 im::options(std::move(signal), writeDeleteForMe(request))),
                      readDeletedMessageIds);
}

// Shares its body writer with recallMessage, but the path is built from a conversation id, so the
// two ids must not be swapped: both are plain strings and the compiler would not notice.
QCoro::Task<qint64> ImMessageActionsApi::clearConversationForMe(QString conversationId, QString operatorEndpointId,
                                                                AbortSignal signal) {
    return im::answer(http_.post(im::conversationPath(conversationId, u"/clear-for-me"),
                                 im::options(std::move(signal), writeOperatorEndpoint(operatorEndpointId))),
                      readClearedBeforeSeq);
}

QCoro::Task<bool> ImMessageActionsApi::checkLink(ImLinkCheck check, AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/link-check"_s, im::options(std::move(signal), writeLinkCheck(check))),
                      readLinkCheckAllow);
}

} // namespace plix
