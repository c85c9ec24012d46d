#include "core/inbox/direct_ai_hiding.h"

#include "core/errors/error.h"
#include "core/im/im_hiding_api.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/group_list_store.h"

namespace plix {

QCoro::Task<HideOutcome> DirectAiHiding::hide(QString spaceNo, QString conversationId) {
    // Keep knowing whose chat it is: its events still arrive while hidden.
    groups_.registerConversation(conversationId, spaceNo);
    list_.applyDmHidden(conversationId);
    bool hidden = true;
    try {
        co_await api_.hideConversation(conversationId);
    } catch (const Error &) {
        hidden = false;
    }
    if (hidden)
        co_return HideOutcome::Hidden;
    co_await list_.syncLatest();
    co_return HideOutcome::Failed;
}

QCoro::Task<UnhideOutcome> DirectAiHiding::undo(QString conversationId) {
    bool restored = true;
    try {
        co_await api_.unhideConversation(conversationId);
    } catch (const Error &) {
        restored = false;
    }
    co_await list_.syncLatest();
    co_return restored ? UnhideOutcome::Restored : UnhideOutcome::Failed;
}

} // namespace plix
