/*
 * Checks what ConversationStore keeps of one conversation as messages are merged, views close and
 * the store is reset, and how its staleness counters move. Records come from textRecord() and
 * textRecords(), so sequence numbers alone tell what survived. Tests that need the full list hold
 * a release function from markOpen(), since a closed conversation is trimmed.
 */
#include "core/chat/conversation_store.h"

#include "timeline_test_support.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

using test::textRecord;
using test::textRecords;

const QString kId = QStringLiteral("c-1");

QList<qint64> seqs(const MessageList &list) {
    QList<qint64> out;
    for (const ImMessage &record : list.records())
        out << record.conversationSeq;
    return out;
}

// Each case loads sequences 1 to 350 and then moves the synced sequence. A closed conversation
// keeps its newest 200, which are 151 to 350, but with the synced sequence at 100 the cut moves
// down and 100 to 350 stay, 251 messages.
TEST(ConversationStore, TrimsClosedConversationsButNeverPastTheSyncedSequence) {
    struct Case {
        const char *name;
        qint64 syncedSeq;
        bool open;
        qsizetype kept;
        qint64 firstKept;
    };
    const Case cases[] = {
        {"synced to the newest keeps the latest window", 350, false, 200, 151},
        {"synced below the window keeps back to the synced message", 100, false, 251, 100},
        {"an open conversation is left whole", 350, true, 350, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationStore store;
        std::function<void()> release;
        // The view is opened before any message arrives, so no step on the way can trim the list.
        if (c.open)
            release = store.markOpen(kId);
        store.seed(kId, textRecords(kId, 1, 10), false);
        store.mergeDelta(kId, textRecords(kId, 11, 350));
        store.advanceSyncedSeq(kId, c.syncedSeq);
        const auto *entry = store.entry(kId);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->cache.messages.size(), c.kept);
        EXPECT_EQ(entry->cache.messages.at(0).conversationSeq, c.firstKept);
        // The seed said nothing older exists, so the flag turns true just where trimming dropped
        // messages.
        EXPECT_EQ(entry->hasMoreOlder, c.kept < 350);
    }
}

TEST(ConversationStore, ClosingTheLastViewTrimsFullyOnceAndNotAfterAReset) {
    ConversationStore store;
    auto first = store.markOpen(kId);
    auto second = store.markOpen(kId);
    store.seed(kId, textRecords(kId, 1, 300), false);
    store.enterDetached(kId, textRecords(kId, 5, 10), true, true, 7);
    first();
    // Releasing one view twice must count once, or the second view would lose its hold here.
    first();
    EXPECT_TRUE(store.isOpen(kId));
    EXPECT_EQ(store.entry(kId)->cache.messages.size(), 300);
    const quint64 intent = store.readingIntent(kId);
    second();
    EXPECT_FALSE(store.isOpen(kId));
    EXPECT_EQ(store.entry(kId)->cache.messages.size(), 200);
    EXPECT_FALSE(store.isDetached(kId));
    EXPECT_NE(store.readingIntent(kId), intent);

    auto third = store.markOpen(kId);
    store.seed(kId, textRecords(kId, 1, 300), false);
    store.clearAll();
    store.seed(kId, textRecords(kId, 1, 300), false);
    // The release belongs to a view from before clearAll(), so it must not trim the entry seeded
    // since.
    third();
    // The reset already dropped what that view had; the new entry is left.
    EXPECT_EQ(store.entry(kId)->cache.messages.size(), 300);
}

TEST(ConversationStore, OutOfOrderAndRepeatedPushesNeverUndoNewerCopies) {
    ConversationStore store;
    auto release = store.markOpen(kId);
    store.seed(kId, textRecords(kId, 10, 20), true);

    ImMessage edited = textRecord(kId, 15, QStringLiteral("p-them"), QStringLiteral("edited"));
    edited.currentVersion = 2;
    edited.displayStatus = DisplayStatus::Edited;
    ImMessage stale = textRecord(kId, 15);
    store.mergeRecord(edited);
    // Version 1 arriving after version 2 must not bring the old text back, and the repeated
    // version 2 must change nothing.
    store.mergeRecord(stale);
    store.mergeRecord(edited);
    const ImMessage *shown = store.entry(kId)->cache.find(edited.messageId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->displayTextPreview, QStringLiteral("edited"));

    // A new message joins once however often it comes; an edit of a message
    // older than the window does not make a hole in it.
    store.mergeRecord(textRecord(kId, 21));
    store.mergeRecord(textRecord(kId, 21));
    // Sequence 3 lies below the cached 10 to 21, so inserting it would leave 4 to 9 missing in
    // between.
    ImMessage oldEdit = textRecord(kId, 3);
    oldEdit.currentVersion = 2;
    store.mergeRecord(oldEdit);
    QList<qint64> expected;
    for (qint64 seq = 10; seq <= 21; ++seq)
        expected << seq;
    EXPECT_EQ(seqs(store.entry(kId)->cache.messages), expected);
}

TEST(ConversationStore, StalenessTokensComeFromOneGrowingCounter) {
    ConversationStore store;
    store.seed(kId, textRecords(kId, 1, 5), false);
    const quint64 start = store.generation(kId);
    store.markColdPull(kId);
    const quint64 cold = store.generation(kId);
    EXPECT_GT(cold, start);
    EXPECT_TRUE(store.needsColdPull(kId));
    // The new page answers the cold pull without raising the generation again. It takes the place
    // of 1 to 5 rather than joining it, so 1 to 3 are gone.
    store.replaceLatest(kId, textRecords(kId, 4, 8), false, false);
    EXPECT_FALSE(store.needsColdPull(kId));
    EXPECT_EQ(store.generation(kId), cold);
    EXPECT_EQ(seqs(store.entry(kId)->cache.messages), (QList<qint64>{4, 5, 6, 7, 8}));
    store.advanceReadingIntent(kId);
    EXPECT_GT(store.readingIntent(kId), cold);
    store.evict(kId);
    EXPECT_GT(store.generation(kId), store.readingIntent(kId));
    EXPECT_FALSE(store.isCached(kId));
    const quint64 evicted = store.generation(kId);
    store.clearAll();
    EXPECT_GT(store.epoch(), evicted);
    // With its entry gone the conversation reports the epoch as its generation, so a number
    // remembered from before the reset no longer matches.
    EXPECT_EQ(store.generation(kId), store.epoch());
}

} // namespace
} // namespace plix
