#pragma once

// Messages this account sent that the service has not accepted yet, as the
// timeline shows them after the conversation's records. The sender owns them;
// the timeline only reads and listens.

#include "core/messages/message_record.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace plix {

enum class PendingSendState { Sending, Uploading, Failed };

struct PendingMessage {
    QString clientMessageId;
    QString conversationId;
    // The local echo: type, payload and the own participant as sender.
    ImMessage echo;
    PendingSendState state = PendingSendState::Sending;
    // 0 to 1 while uploading.
    double uploadProgress = 0;
    bool retryable = false;
    // Locale key of the failure text, empty unless failed.
    QString failureKey;
};

class PendingMessagesSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // In sending order.
    virtual QList<PendingMessage> pending(const QString &conversationId) const = 0;

signals:
    void pendingChanged(const QString &conversationId);
};

} // namespace plix
