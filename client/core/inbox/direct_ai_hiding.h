#pragma once

#include "core/async/lifetime.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix {

class ConversationListStore;
class GroupListStore;
class ImHidingApi;

// Hiding an island's private AI chat from the list ("Hide", then "Undo").
// The row loses the chat at once; the service is told after.
enum class HideOutcome {
    Hidden, // show "Chat hidden" with "Undo"
    Failed, // show "Something went wrong, please try again"; the list was synced back
};
enum class UnhideOutcome {
    Restored,
    Failed, // show "Couldn't restore it. Try again."
};

// All three must outlive the object. Destroying it, or aborting a call's
// `signal`, stops the call with AbortError.
class DirectAiHiding {
public:
    DirectAiHiding(ImHidingApi &api, ConversationListStore &list, GroupListStore &groups)
        : api_(api), list_(list), groups_(groups) {}

    QCoro::Task<HideOutcome> hide(QString spaceNo, QString conversationId, AbortSignal signal = {});
    // Always ends with a list sync, whatever the service said.
    QCoro::Task<UnhideOutcome> undo(QString conversationId, AbortSignal signal = {});

private:
    ImHidingApi &api_;
    ConversationListStore &list_;
    GroupListStore &groups_;
    Lifetime lifetime_;
};

} // namespace plix
