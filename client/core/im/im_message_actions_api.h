#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

namespace plix {

class HttpClient;

// Sending and changing messages: sends, transcripts, reactions, recalls,
// deletions for this user only, and the link check.
class ImMessageActionsApi {
public:
    explicit ImMessageActionsApi(HttpClient &http) : http_(http) {}

    // Send bodies are written by the sending flow; each answers one record.
    QCoro::Task<ImMessage> sendTextMessage(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<ImMessage> sendImageMessage(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<ImMessage> sendVideoMessage(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<ImMessage> sendVoiceMessage(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<ImMessage> sendStickerMessage(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<QList<ImMessage>> sendBatchMessages(QJsonObject body, AbortSignal signal = {});

    QCoro::Task<QString> transcribeVoiceMessage(QString messageId, AbortSignal signal = {});
    QCoro::Task<ImReactionCatalog> listReactionTypes(AbortSignal signal = {});
    QCoro::Task<ImReactionChange> changeMessageReaction(QString messageId, QString reactionTypeId, bool add,
                                                        AbortSignal signal = {});
    QCoro::Task<ImMessage> recallMessage(QString messageId, QString operatorEndpointId, AbortSignal signal = {});
    // The ids the service deleted.
    QCoro::Task<QStringList> deleteMessagesForMe(ImDeleteForMe request, AbortSignal signal = {});
    // The sequence up to which the conversation was cleared.
    QCoro::Task<qint64> clearConversationForMe(QString conversationId, QString operatorEndpointId,
                                               AbortSignal signal = {});
    // Whether the link may be opened.
    QCoro::Task<bool> checkLink(ImLinkCheck check, AbortSignal signal = {});

private:
    QCoro::Task<ImMessage> send(QJsonObject body, AbortSignal signal);

    HttpClient &http_;
};

} // namespace plix
