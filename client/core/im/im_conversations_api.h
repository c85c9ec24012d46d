/*
 * Declares a thin set of conversation calls over a borrowed HttpClient, with no state of its own
 * between calls. Each call takes its own AbortSignal, so one can be stopped without touching the
 * others.
 */
#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>

namespace plix {

class HttpClient;

// Conversations, their read state and their notification settings.
class ImConversationsApi {
public:
    explicit ImConversationsApi(HttpClient &http) : http_(http) {}

    QCoro::Task<QList<ImInboxItem>> listConversations(AbortSignal signal = {});
    QCoro::Task<> markRead(QString conversationId, ImMarkRead mark, AbortSignal signal = {});
    QCoro::Task<ConversationNotificationSettingsResponse> getConversationNotificationSettings(QString conversationId,
                                                                                             AbortSignal signal = {});
    QCoro::Task<ConversationNotificationSettingsResponse>
    updateConversationNotificationSettings(QString conversationId, ImNotificationSettingsUpdate update,
                                           AbortSignal signal = {});

private:
    // Held by reference and not owned, so the client must outlive this object.
    HttpClient &http_;
};

} // namespace plix
