#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace plix {

class EndpointRegistry;
class ImParticipantsApi;

// Who sends into a conversation: the user's participant there and this
// device's endpoint.
struct SendContext {
    QString participantId;
    QString endpointId;
};

class SendContextSource {
public:
    virtual ~SendContextSource() = default;
    // Throws when either is unknown and cannot be learnt now.
    virtual QCoro::Task<SendContext> contextFor(QString conversationId, AbortSignal signal) = 0;
    // The user's participant in the conversation, when already known.
    virtual std::optional<QString> knownParticipant(const QString &conversationId) const = 0;
    // The service no longer knows the endpoint: the next send registers again.
    virtual void endpointRejected() = 0;
    // Another account: nothing known is kept.
    virtual void reset() = 0;
};

// Over the participants API (asked once per conversation) and the endpoint
// registry. Both must outlive it.
class ImSendContext final : public SendContextSource {
public:
    ImSendContext(ImParticipantsApi &participants, EndpointRegistry &endpoints)
        : participants_(participants), endpoints_(endpoints) {}

    QCoro::Task<SendContext> contextFor(QString conversationId, AbortSignal signal) override;
    std::optional<QString> knownParticipant(const QString &conversationId) const override;
    void endpointRejected() override;
    void reset() override;
    // What the timeline learnt of the participants.
    void learnParticipant(const QString &conversationId, const QString &participantId);

private:
    ImParticipantsApi &participants_;
    EndpointRegistry &endpoints_;
    QHash<QString, QString> mine_;
    quint64 generation_ = 0;
};

} // namespace plix
