// Reacting over the conversation cache: the message is found wherever it is
// cached, and a returned record changes only the reactions.
#include "core/chat/conversation_store.h"
#include "core/chat/store_reaction_host.h"

#include "timeline_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::textRecord;

// The lookup gets a message id and no conversation, so the host has to search the cached
// conversations, whether a view holds them or not. The ids follow textRecord(): conversation
// "open" with sequence 1 gives m-open-1.
TEST(StoreReactionHost, FindsTheMessageInOpenAndClosedConversations) {
    ConversationStore store;
    store.seed(u"open"_s, {textRecord(u"open"_s, 1)}, false);
    store.seed(u"closed"_s, {textRecord(u"closed"_s, 1)}, false);
    const auto release = store.markOpen(u"open"_s);
    store.seedParticipants(u"open"_s, u"p-me"_s, {});
    StoreReactionHost host(store);

    ASSERT_TRUE(host.cachedMessage(u"m-open-1"_s));
    EXPECT_EQ(host.cachedMessage(u"m-open-1"_s)->conversationId, u"open"_s);
    ASSERT_TRUE(host.cachedMessage(u"m-closed-1"_s));
    EXPECT_EQ(host.cachedMessage(u"m-closed-1"_s)->conversationId, u"closed"_s);
    EXPECT_FALSE(host.cachedMessage(u"m-nowhere-1"_s));
    EXPECT_EQ(host.ownParticipantId(u"open"_s), u"p-me"_s);
    // Participants were seeded for the open conversation alone, so here there is no own id to
    // give.
    EXPECT_FALSE(host.ownParticipantId(u"closed"_s));
    release();
}

TEST(StoreReactionHost, AReturnedRecordBringsOnlyItsReactions) {
    ConversationStore store;
    store.seed(u"c"_s, {textRecord(u"c"_s, 1, u"p-them"_s, u"as cached"_s)}, false);
    StoreReactionHost host(store);
    int changes = 0;
    // Connected after the seed, so that the count covers the merge alone.
    QObject::connect(&store, &ConversationStore::changed, [&] { ++changes; });

    // The same message and version as the cached one but with other words, so a merge that took
    // over the whole record would show in the preview.
    ImMessage returned = textRecord(u"c"_s, 1, u"p-them"_s, u"other words"_s);
    returned.reactionVersion = 2;
    returned.reactions = QList<ImReaction>{
        {.reactionTypeId = u"heart"_s, .count = 1, .participants = {{.participantId = u"p-me"_s}}}};
    host.mergeReactions(returned);

    const auto cached = host.cachedMessage(u"m-c-1"_s);
    ASSERT_TRUE(cached && cached->reactions);
    ASSERT_EQ(cached->reactions->size(), 1);
    EXPECT_EQ(cached->reactions->front().reactionTypeId, u"heart"_s);
    EXPECT_EQ(cached->displayTextPreview, u"as cached"_s);
    // The merge has to announce itself, and once, so that listeners redraw without doing it twice.
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace plix
