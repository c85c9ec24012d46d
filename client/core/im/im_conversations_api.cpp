/*
 * Turns conversation calls into HTTP requests and typed results. The methods are not coroutines
 * themselves: they start from http_, wrap the resulting task in im::answer or im::noAnswer, and
 * return that wrapper, which owns the inner task.
 */
#include "core/im/im_conversations_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"

using namespace Qt::StringLiterals;

namespace plix {

QCoro::Task<QList<ImInboxItem>> ImConversationsApi::listConversations(AbortSignal signal) {
    return im::answer(http_.get(u"/api/im/conversations"_s, im::options(std::move(signal))), readImInboxList);
}

// Goes through im::noAnswer, so success means only that the request did not throw; no new read
// state comes back.
QCoro::Task<> ImConversationsApi::markRead(QString conversationId, ImMarkRead mark, AbortSignal signal) {
    return im::noAnswer(
        http_.post(im::conversationPath(conversationId, u"/read"), im::options(std::move(signal), writeMarkRead(mark))));
}

QCoro::Task<ConversationNotificationSettingsResponse>
ImConversationsApi::getConversationNotificationSettings(QString conversationId, AbortSignal signal) {
    return im::answer(
        http_.get(im::conversationPath(conversationId, u"/notification-settings"), im::options(std::move(signal))),
        readConversationNotificationSettingsResponse);
}

// Uses the same path and reader as the getter, so the caller receives settings in the same shape
// after a change and needs no second request.
QCoro::Task<ConversationNotificationSettingsResponse>
ImConversationsApi::updateConversationNotificationSettings(QString conversationId, ImNotificationSettingsUpdate update,
                                                           AbortSignal signal) {
    return im::answer(http_.put(im::conversationPath(conversationId, u"/notification-settings"),
                                im::options(std::move(signal), writeNotificationSettingsUpdate(update))),
                      readConversationNotificationSettingsResponse);
}

} // namespace plix
