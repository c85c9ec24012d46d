#pragma once

#include "core/reactions/reaction_change.h"

namespace plix {

class ConversationStore;

// Reacting over the conversation cache: a message is looked up among the open
// conversations first (where taps come from), then every cached one; a
// returned record brings only its reactions.
class StoreReactionHost final : public ReactionHost {
public:
    explicit StoreReactionHost(ConversationStore &store) : store_(store) {}

    std::optional<ImMessage> cachedMessage(const QString &messageId) const override;
    std::optional<QString> ownParticipantId(const QString &conversationId) const override;
    void mergeReactions(const ImMessage &record) override;

private:
    ConversationStore &store_;
};

} // namespace plix
