#pragma once

#include "core/im/im_conversations_api.h"
#include "core/im/im_endpoints_api.h"
#include "core/im/im_groups_api.h"
#include "core/im/im_hiding_api.h"
#include "core/im/im_message_actions_api.h"
#include "core/im/im_messages_api.h"
#include "core/im/im_participants_api.h"
#include "core/im/meme_api.h"

#include <memory>

namespace plix {

// The IM endpoints by feature, one typed call each over the shared HTTP
// client. Every answer is read by its schema before it is returned; one that
// does not read throws ValidationError. Every call takes an abort signal last.
// Features take the part they use.
struct ImApi {
    // `http` (and `reads`, when given) must outlive the API's calls.
    explicit ImApi(HttpClient &http, MessageReadObserver *reads = nullptr)
        : endpoints(http), conversations(http), hiding(http), participants(http), messages(http, reads),
          messageActions(http), groups(http), memes(http) {}

    ImEndpointsApi endpoints;
    ImConversationsApi conversations;
    ImHidingApi hiding;
    ImParticipantsApi participants;
    ImMessagesApi messages;
    ImMessageActionsApi messageActions;
    ImGroupsApi groups;
    MemeApi memes;
};

inline std::unique_ptr<ImApi> createImApi(HttpClient &http, MessageReadObserver *reads = nullptr) {
    return std::make_unique<ImApi>(http, reads);
}

} // namespace plix
