/*
 * Hides a private AI chat or brings it back while keeping the list in step with the service.
 * Hiding takes the row out first and relies on a list sync to repair it when the request fails;
 * undoing leaves the row to the sync that follows the request.
 */
#include "core/inbox/direct_ai_hiding.h"

#include "core/errors/error.h"
#include "core/im/im_hiding_api.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/group_list_store.h"

namespace plix {

QCoro::Task<HideOutcome> DirectAiHiding::hide(QString spaceNo, QString conversationId, AbortSignal signal) {
    const AbortSignal work = lifetime_.joined(signal);
    // Keep knowing whose chat it is: its events still arrive while hidden.
    groups_.registerConversation(conversationId, spaceNo);
    list_.applyDmHidden(conversationId);
    bool hidden = true;
    try {
        auto hiding = api_.hideConversation(conversationId, work);
        co_await std::move(hiding);
    } catch (const Error &) {
        hidden = false;
    }
    // Raises an abort before the outcome is looked at, so a stopped call neither reports Failed
    // nor goes on to use list_.
    work.throwIfAborted();
    if (hidden)
        co_return HideOutcome::Hidden;
    auto syncing = list_.syncLatest();
    co_await std::move(syncing);
    co_return HideOutcome::Failed;
}

QCoro::Task<UnhideOutcome> DirectAiHiding::undo(QString conversationId, AbortSignal signal) {
    const AbortSignal work = lifetime_.joined(signal);
    bool restored = true;
    try {
        auto unhiding = api_.unhideConversation(conversationId, work);
        co_await std::move(unhiding);
    } catch (const Error &) {
        restored = false;
    }
    work.throwIfAborted();
    auto syncing = list_.syncLatest();
    co_await std::move(syncing);
    co_return restored ? UnhideOutcome::Restored : UnhideOutcome::Failed;
}

} // namespace plix
