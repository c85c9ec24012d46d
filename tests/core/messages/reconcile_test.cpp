/*
 * Seeds a MessageCache, feeds it records, media and reaction updates, removals or a clear, and
 * checks what is left. Incoming copies are weighed against what the cache knows of each id in
 * targetVersions, which outlives the message lists. Winners are written to the lists that already
 * hold the id, and messages quoting it get their embedded copy updated too. Ids that no list holds
 * are only returned, so the caller has to merge them, as the seeding helper does.
 */
#include "core/messages/reconcile.h"

#include "core/messages/message_schema.h"
#include "message_builders.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::managedImage;
using test::quoteOf;
using test::reaction;
using test::Rec;
using S = DisplayStatus;
using IS = ImageState;

// Going through reconcileMessages also fills targetVersions, which a plain merge into the list
// would leave empty. The later version checks depend on it. The second step is needed because new
// records are returned without being added.
MessageCache cacheOf(const QList<ImMessage> &records) {
    MessageCache cache;
    // Records enter the cache through a merge, as the timeline does it.
    const ReconcileResult seeded = reconcileMessages(cache, records);
    cache.messages.merge(seeded.items);
    return cache;
}

// One row: the cached copy of message "m", an incoming copy, and what the
// cache holds of "m" afterwards.
struct MergeRow {
    // Also becomes the test's name once other characters are replaced by underscores, so names
    // must still differ after that.
    const char *name;
    ImMessage cached;
    ImMessage incoming;
    // Stands for both the returned item and the cached record. For a refused copy it is simply the
    // cached one.
    ImMessage expected;
};

// GoogleTest finds this by argument lookup, so it has to live in the namespace of MergeRow.
// Without it a failure would print the raw bytes of the row.
void PrintTo(const MergeRow &row, std::ostream *os) { *os << row.name; }

// Five projections of media id md1 and one of md2; the digit is the revision. They must stay above
// the table, which reads them during its own initialization, and objects at this level are
// initialized in the order they are written.
const ImImage kReady2 = managedImage("md1", 2, IS::Ready, "https://img/2");
const ImImage kPending2 = managedImage("md1", 2, IS::Pending);
const ImImage kPending3 = managedImage("md1", 3, IS::Pending);
const ImImage kReady1 = managedImage("md1", 1, IS::Ready, "https://img/1");
const ImImage kReadyNoUrl2 = managedImage("md1", 2, IS::Ready);
const ImImage kOther5 = managedImage("md2", 5, IS::Ready, "https://img/other");

// Record version, image revision and reaction version are judged apart, so one copy can lose on
// one and win on another: version 3 with image revision 1 meets version 2 with revision 2 and ends
// as version 3 with revision 2. An equal record version is accepted, but reactions need a strictly
// higher one. Recalls differ by content: against a cached version 4, a recall at 3 is refused for
// a text but wins for a managed image, which then stays at version 4.
const MergeRow kMergeRows[] = {
    {"higher version replaces", Rec("m", 1).version(1).status(S::Normal).text("a"),
     Rec("m", 1).version(2).status(S::Edited).text("b"), Rec("m", 1).version(2).status(S::Edited).text("b")},
    {"equal version replaces", Rec("m", 1).version(2).status(S::Edited).text("a"),
     Rec("m", 1).version(2).status(S::Edited).text("b"), Rec("m", 1).version(2).status(S::Edited).text("b")},
    {"lower version is refused", Rec("m", 1).version(4).status(S::Edited).text("new"),
     Rec("m", 1).version(3).status(S::Edited).text("old"), Rec("m", 1).version(4).status(S::Edited).text("new")},
    {"no versions on either side: accepted", Rec("m", 1).status(S::Normal).text("a"),
     Rec("m", 1).status(S::Normal).text("b"), Rec("m", 1).status(S::Normal).text("b")},
    {"version only on the cached side: accepted", Rec("m", 1).version(4).text("a"), Rec("m", 1).text("b"),
     Rec("m", 1).version(4).text("b")},
    {"missing client id keeps the cached one", Rec("m", 1).version(1).text("a").clientId("u-1"),
     Rec("m", 1).version(1).text("a"), Rec("m", 1).version(1).text("a").clientId("u-1")},
    {"recall of a text with a lower version is refused", Rec("m", 1).version(4).status(S::Edited).text("a"),
     Rec("m", 1).version(3).status(S::Recalled), Rec("m", 1).version(4).status(S::Edited).text("a")},
    {"recall of a text drops its content", Rec("m", 1).version(1).status(S::Normal).text("secret"),
     Rec("m", 1).version(2).status(S::Recalled), Rec("m", 1).version(2).status(S::Recalled)},
    {"after a recall an edit is refused", Rec("m", 1).version(2).status(S::Recalled),
     Rec("m", 1).version(3).status(S::Edited).text("back"), Rec("m", 1).version(2).status(S::Recalled)},
    {"deleted stays deleted", Rec("m", 1).version(2).status(S::Deleted),
     Rec("m", 1).version(9).status(S::Normal).text("x"), Rec("m", 1).version(2).status(S::Deleted)},
    {"redacted stays redacted for images", Rec("m", 1, message_types::Image).version(2).status(S::Redacted),
     Rec("m", 1, message_types::Image).version(9).status(S::Normal).image(kReady2),
     Rec("m", 1, message_types::Image).version(2).status(S::Redacted)},
    {"recall of a managed image wins over a higher version and drops payload and quote",
     Rec("m", 1, message_types::Image).version(4).status(S::Edited).image(kReady2)
         .quote(quoteOf("q", QuoteState::Available)),
     Rec("m", 1, message_types::Image).version(3).status(S::Recalled).image(kReady2),
     Rec("m", 1, message_types::Image).version(4).status(S::Recalled)},
    {"same revision pending does not replace ready with URL",
     Rec("m", 1, message_types::Image).version(1).image(kReady2),
     Rec("m", 1, message_types::Image).version(1).image(kPending2),
     Rec("m", 1, message_types::Image).version(1).image(kReady2)},
    {"same revision ready without URL does not replace ready with URL",
     Rec("m", 1, message_types::Image).version(1).image(kReady2),
     Rec("m", 1, message_types::Image).version(1).image(kReadyNoUrl2),
     Rec("m", 1, message_types::Image).version(1).image(kReady2)},
    {"higher revision replaces even when pending", Rec("m", 1, message_types::Image).version(1).image(kReady2),
     Rec("m", 1, message_types::Image).version(1).image(kPending3),
     Rec("m", 1, message_types::Image).version(1).image(kPending3)},
    {"lower revision is kept out", Rec("m", 1, message_types::Image).version(1).image(kReady2),
     Rec("m", 1, message_types::Image).version(1).image(kReady1),
     Rec("m", 1, message_types::Image).version(1).image(kReady2)},
    {"an old copy still brings a newer revision of the same image",
     Rec("m", 1, message_types::Image).version(3).image(kReady1),
     Rec("m", 1, message_types::Image).version(2).image(kReady2),
     Rec("m", 1, message_types::Image).version(3).image(kReady2)},
    {"an accepted copy with another image takes it", Rec("m", 1, message_types::Image).version(1).image(kReady2),
     Rec("m", 1, message_types::Image).version(2).image(kOther5),
     Rec("m", 1, message_types::Image).version(2).image(kOther5)},
    {"reaction version 5 does not replace 5", Rec("m", 1).version(1).text("a").reactions(5, {reaction("like", 1)}),
     Rec("m", 1).version(1).text("a").reactions(5, {reaction("wow", 1)}),
     Rec("m", 1).version(1).text("a").reactions(5, {reaction("like", 1)})},
    {"reaction version 5 does not replace 6", Rec("m", 1).version(1).text("a").reactions(6, {reaction("like", 2)}),
     Rec("m", 1).version(1).text("a").reactions(5, {reaction("wow", 1)}),
     Rec("m", 1).version(1).text("a").reactions(6, {reaction("like", 2)})},
    {"reaction version 6 replaces 5", Rec("m", 1).version(1).text("a").reactions(5, {reaction("like", 1)}),
     Rec("m", 1).version(1).text("a").reactions(6, {}), Rec("m", 1).version(1).text("a").reactions(6, {})},
    {"an edit carrying older reactions keeps the newer ones",
     Rec("m", 1).version(1).text("a").reactions(5, {reaction("like", 1)}),
     Rec("m", 1).version(2).status(S::Edited).text("b").reactions(3, {}),
     Rec("m", 1).version(2).status(S::Edited).text("b").reactions(5, {reaction("like", 1)})},
};

// Empty on purpose; it only ties the row type to the parameterized test below.
class MergeTable : public ::testing::TestWithParam<MergeRow> {};

// One item comes back even when the copy is refused, since the cached record is returned in its
// place. That holds because the list has the message; tests below without a cached record get no
// item for a refused copy.
TEST_P(MergeTable, MergesAsTheRulesSay) {
    const MergeRow &row = GetParam();
    MessageCache cache = cacheOf({row.cached});
    const ReconcileResult result = reconcileMessages(cache, {row.incoming});
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items.first(), row.expected);
    const ImMessage *cached = cache.messages.find(u"m"_s);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(*cached, row.expected);

    // A second delivery of the same copy changes nothing.
    const MessageCache before = cache;
    const ReconcileResult again = reconcileMessages(cache, {row.incoming});
    // changedIds reports real differences and not acceptance. An equal version passes the gate
    // again, but the merged record is the same as before, so nothing is listed.
    EXPECT_TRUE(again.changedIds.isEmpty());
    EXPECT_EQ(*cache.messages.find(u"m"_s), row.expected);
    // The bookkeeping must be stable as well, or repeated deliveries would slowly shift what later
    // copies are compared with.
    EXPECT_EQ(cache.targetVersions, before.targetVersions);
}

INSTANTIATE_TEST_SUITE_P(Reconcile, MergeTable, ::testing::ValuesIn(kMergeRows),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "higher version replaces" becomes "higher_version_replaces".
                             std::string name;
                             // The cast below matters because isalnum is undefined for a negative
                             // char.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The caller decides which list a new record belongs to, so the list stays at one message. Its
// version is noted all the same, and a later copy can be judged before the record is ever merged.
TEST(Reconcile, UnknownRecordsAreReturnedButNotAdded) {
    MessageCache cache = cacheOf({Rec("a", 1).version(1).text("a")});
    const ReconcileResult result = reconcileMessages(cache, {Rec("b", 2).version(1).text("b")});
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items.first()->messageId, u"b"_s);
    EXPECT_EQ(cache.messages.size(), 1);
    EXPECT_TRUE(cache.targetVersions.contains(u"b"_s));
}

TEST(Reconcile, TerminalTargetTurnsLaterVisibleCopiesTerminal) {
    // The quote copy of another message already told us "t" was recalled.
    MessageCache cache;
    // The result is not merged, so neither "q" nor "t" is in a list. What the cache knows of "t"
    // comes from the quote alone: recalled at version 2.
    reconcileMessages(cache, {Rec("q", 5).version(1).text("re").quote(quoteOf("t", QuoteState::Recalled, 2))});
    const ReconcileResult result = reconcileMessages(cache, {Rec("t", 1).version(1).status(S::Normal).text("x")});
    EXPECT_TRUE(result.items.isEmpty()) << "an older visible copy of a recalled message is refused";
    // Version 3 is higher than the recalled 2, so this refusal rests on the terminal state and not
    // on the number.
    const ReconcileResult newer = reconcileMessages(cache, {Rec("t", 1).version(3).status(S::Normal).text("x")});
    EXPECT_TRUE(newer.items.isEmpty()) << "no visible copy comes back after a recall";
}

// Only "t" is delivered, yet "q" is reported as changed because its embedded copy was rewritten.
// Whoever redraws messages has to go by changedIds and not just by the records passed in. The
// preview must go too, or the recalled text would stay readable in the quote.
TEST(Reconcile, QuoteFollowsRecallOfItsTarget) {
    MessageCache cache = cacheOf({Rec("t", 1).version(1).status(S::Normal).text("hello"),
                                  Rec("q", 2).version(1).text("re").quote(quoteOf("t", QuoteState::Available, 1))});
    const ReconcileResult result = reconcileMessages(cache, {Rec("t", 1).version(2).status(S::Recalled)});
    EXPECT_TRUE(result.changedIds.contains(u"q"_s));
    const ImMessage *quoting = cache.messages.find(u"q"_s);
    ASSERT_TRUE(quoting && quoting->quotedMessage);
    EXPECT_EQ(quoting->quotedMessage->quoteState, QuoteState::Recalled);
    EXPECT_FALSE(quoting->quotedMessage->contentPreview);
    EXPECT_EQ(quoting->currentVersion, 1) << "the quoting message itself is unchanged";
}

// A quote is also a source of knowledge about its target, with its own version. Here it says 2
// while the target is known at 3, so the stored projection keeps "v3". If the quote won, other
// quotes of "t" could fall back to the old text.
TEST(Reconcile, QuoteCopiesWithOlderVersionsDoNotRollBackTheTarget) {
    MessageCache cache = cacheOf({Rec("t", 1).version(3).status(S::Edited).text("v3")});
    ImQuotedMessage stale = quoteOf("t", QuoteState::Available, 2);
    stale.contentPreview = u"v2"_s;
    reconcileMessages(cache, {Rec("q", 2).version(1).text("re").quote(stale)});
    EXPECT_EQ(cache.targetVersions.value(u"t"_s).projection->contentPreview, u"v3"_s);
}

// Removal is stronger than a recall or a higher version. The target is marked as removed in
// targetVersions, and this mark outlasts the list entry.
TEST(Reconcile, RemovedMessagesRefuseEveryLaterCopy) {
    MessageCache cache = cacheOf({Rec("t", 1).version(1).text("gone"),
                                  Rec("q", 2).version(1).text("re").quote(quoteOf("t", QuoteState::Available, 1))});
    const QList<QString> changed = removeMessages(cache, {u"t"_s});
    // Lists the quoting messages whose view changed and not the removed id itself.
    EXPECT_EQ(changed, QList<QString>{u"q"_s});
    EXPECT_EQ(cache.messages.find(u"t"_s), nullptr);
    const ImQuotedMessage quote = *cache.messages.find(u"q"_s)->quotedMessage;
    EXPECT_EQ(quote.quoteState, QuoteState::Unavailable);
    EXPECT_EQ(quote.sourceDisplayStatus, S::Deleted);

    // Sends a record at version 5 and a reaction update at version 9 in one call. Both numbers are
    // higher than anything known, and both must be ignored because the target is removed.
    const ReconcileResult result =
        reconcileMessages(cache, {Rec("t", 1).version(5).text("back")}, {}, {{u"t"_s, 9, QList<ImReaction>{}}});
    EXPECT_TRUE(result.items.isEmpty());
    // The reaction update must leave no trace either, though it arrives by another route than the
    // record.
    EXPECT_EQ(cache.targetVersions.value(u"t"_s).reactionVersion, std::nullopt);
    // A quote arriving later shows it as unavailable too.
    reconcileMessages(cache, {Rec("q2", 3).version(1).text("re").quote(quoteOf("t", QuoteState::Available, 5))});
    // The quote claims that "t" is available at version 5, and even that does not lift the mark.
    EXPECT_TRUE(cache.targetVersions.value(u"t"_s).removed);
}

// Clearing empties the list but keeps targetVersions. That is why version 3 is still compared with
// the known 4 and refused; with the bookkeeping gone, it would look like a new message.
TEST(Reconcile, ClearForMeKeepsWhatIsKnown) {
    MessageCache cache = cacheOf({Rec("m", 1).version(4).text("a")});
    clearMessages(cache);
    EXPECT_TRUE(cache.messages.isEmpty());
    const ReconcileResult result = reconcileMessages(cache, {Rec("m", 1).version(3).text("old")});
    EXPECT_TRUE(result.items.isEmpty()) << "a late older copy does not come back";
}

// Wraps a record as the JSON of a system event. Status and reactions are fixed, EDITED and one
// "wow", whatever the given record says; versions come from it, and a missing one is written as 0.
ImMessage systemEvent(const char *id, qint64 seq, const char *event, const ImMessage &inner,
                      const char *innerConversation = "c1") {
    QJsonObject message{{u"messageId"_s, inner.messageId},
                        {u"conversationId"_s, QString::fromLatin1(innerConversation)},
                        {u"conversationSeq"_s, inner.conversationSeq},
                        {u"messageType"_s, inner.messageType},
                        {u"currentVersion"_s, double(inner.currentVersion.value_or(0))},
                        {u"displayStatus"_s, u"EDITED"_s},
                        {u"displayPayload"_s, inner.displayPayload.value_or(QJsonObject{})},
                        {u"displayTextPreview"_s, inner.displayTextPreview.value_or(QString())},
                        {u"reactionVersion"_s, double(inner.reactionVersion.value_or(0))},
                        {u"reactions"_s, QJsonArray{QJsonObject{{u"reactionTypeId"_s, u"wow"_s},
                                                                {u"count"_s, 1},
                                                                {u"participants"_s, QJsonArray{}}}}}};
    // The event is a record of its own with its own id and sequence number; the changed message
    // travels inside its payload.
    return Rec(id, seq, message_types::SystemEvent)
        .payload({{u"event"_s, QString::fromLatin1(event)}, {u"message"_s, message}});
}

TEST(Reconcile, SystemEventsApplyTheirInnerRecord) {
    struct Row {
        const char *event;
        const char *innerConversation;
        qint64 expectedVersion;
        std::optional<qint64> expectedReactionVersion;
    };
    // The cached "m" has version 1 and no reaction version; the inner record has 2 and 7. A
    // mutation applies both, while a reaction event applies only the 7 and leaves the version at
    // 1. A record from another conversation, or an event with an unknown name, changes nothing.
    const Row rows[] = {
        {"message_mutated", "c1", 2, 7},
        {"message_reactions_updated", "c1", 1, 7},
        {"message_mutated", "other", 1, std::nullopt},
        {"something_else", "c1", 1, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event);
        SCOPED_TRACE(row.innerConversation);
        MessageCache cache = cacheOf({Rec("m", 1).version(1).status(S::Normal).text("a")});
        const ImMessage inner = Rec("m", 1).version(2).text("b").reactions(7, {});
        const ReconcileResult result =
            reconcileMessages(cache, {systemEvent("e", 2, row.event, inner, row.innerConversation)});
        // One item comes back whether or not the inner record is applied; its effect shows only in
        // the cached message.
        EXPECT_EQ(result.items.size(), 1);
        const ImMessage *m = cache.messages.find(u"m"_s);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->currentVersion, row.expectedVersion);
        EXPECT_EQ(m->reactionVersion, row.expectedReactionVersion);
    }
}

TEST(Reconcile, MediaUpdatesApplyOnlyToTheSameImage) {
    struct Row {
        const char *name;
        ImMessage cached;
        ImImage update;
        ImImage expected;
    };
    // The usual revision rules hold, with one difference from a full record: another media id is
    // ignored here, even at revision 5, because a bare update cannot swap the picture of a
    // message. An accepted record can, as the merge table shows.
    const Row rows[] = {
        {"older revision is kept out", Rec("m", 1, message_types::Image).version(1).image(kPending2), kReady1, kPending2},
        {"ready after pending", Rec("m", 1, message_types::Image).version(1).image(kPending2), kReady2, kReady2},
        {"other media id", Rec("m", 1, message_types::Image).version(1).image(kPending2), kOther5, kPending2},
        {"higher revision", Rec("m", 1, message_types::Image).version(1).image(kReady2), kPending3, kPending3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MessageCache cache = cacheOf({row.cached});
        reconcileMessages(cache, {}, {{u"m"_s, row.update}});
        EXPECT_EQ(cache.messages.find(u"m"_s)->payloadImage, row.expected);
    }
    // A recalled message has no image to update, so a late media answer must not bring the picture
    // back.
    MessageCache recalled = cacheOf({Rec("m", 1, message_types::Image).version(2).status(S::Recalled)});
    const ReconcileResult none = reconcileMessages(recalled, {}, {{u"m"_s, kReady2}});
    EXPECT_TRUE(none.changedIds.isEmpty());
}

TEST(Reconcile, QuotedImagesFollowMediaUpdatesOfTheirTarget) {
    ImQuotedMessage quote = quoteOf("t", QuoteState::Available, 1);
    quote.messageType = u"IMAGE"_s;
    quote.image = kPending2;
    // The target "t" is in no list. The update carries its id and must still reach "q", whose
    // quote is the only place that shows the image.
    MessageCache cache = cacheOf({Rec("q", 2).version(1).text("re").quote(quote)});
    const ReconcileResult result = reconcileMessages(cache, {}, {{u"t"_s, kReady2}});
    EXPECT_EQ(result.changedIds, QList<QString>{u"q"_s});
    EXPECT_EQ(cache.messages.find(u"q"_s)->quotedMessage->image, kReady2);
}

TEST(Reconcile, DeferredQuoteMediaIsFilledFromTheCachedQuote) {
    ImQuotedMessage full = quoteOf("t", QuoteState::Available, 1);
    full.messageType = u"IMAGE"_s;
    full.image = kReady2;
    MessageCache cache = cacheOf({Rec("q", 2).version(1).text("re").quote(full)});
    // The edited copy leaves out the image and says so through mediaDeferred. The merge then takes
    // the picture from the quote it already has; otherwise an edit of the text would make the
    // quoted image vanish.
    ImQuotedMessage deferred = full;
    deferred.image.reset();
    deferred.mediaDeferred = true;
    reconcileMessages(cache, {Rec("q", 2).version(2).status(S::Edited).text("re!").quote(deferred)});
    const ImMessage *q = cache.messages.find(u"q"_s);
    ASSERT_TRUE(q && q->quotedMessage);
    EXPECT_EQ(q->quotedMessage->image, kReady2);
}

TEST(Reconcile, CopiesOfACacheAndReturnedItemsKeepTheirValues) {
    // Records and quote views are shared between copies; a merge must copy
    // what it changes, never change it under another holder.
    MessageCache cache = cacheOf({Rec("t", 1).version(1).status(S::Normal).text("hello"),
                                  Rec("q", 2).version(1).text("re").quote(quoteOf("t", QuoteState::Available, 1))});
    // Shares its records with the live cache at this point, so a change made in place would show
    // up in the checks below.
    const MessageCache before = cache;
    const ReconcileResult first = reconcileMessages(cache, {Rec("t", 1).version(2).status(S::Edited).text("edited")});
    // Changes "q" in two ways in one call: its quote follows the recall of "t", and its reactions
    // move to version 4. The snapshot must see neither.
    reconcileMessages(cache, {Rec("t", 1).version(3).status(S::Recalled)}, {}, {{u"q"_s, 4, QList<ImReaction>{}}});

    EXPECT_EQ(*before.messages.find(u"t"_s), Rec("t", 1).version(1).status(S::Normal).text("hello").get());
    EXPECT_EQ(before.messages.find(u"q"_s)->quotedMessage->quoteState, QuoteState::Available);
    EXPECT_EQ(before.messages.find(u"q"_s)->reactionVersion, std::nullopt);
    EXPECT_EQ(before.targetVersions.value(u"t"_s).currentVersion, 1);
    // The first result still holds version 2, although the cache has since moved on to the recall.
    EXPECT_EQ(*first.items.first(), Rec("t", 1).version(2).status(S::Edited).text("edited").get());
    EXPECT_EQ(cache.messages.find(u"q"_s)->quotedMessage->quoteState, QuoteState::Recalled);
}

TEST(Reconcile, QuotesWithManagedImagesFollowRecallAndRemovalOfTheirTarget) {
    // Each of these changes what the list's quote index records while the
    // quotes of the target are being rewritten.
    ImQuotedMessage quote = quoteOf("t", QuoteState::Available, 1);
    quote.messageType = u"IMAGE"_s;
    quote.image = kReady2;
    // Builds a fresh cache for each block, because recall and removal both rewrite the quotes.
    // Three quotes are used so that one skipped during the rewrite is noticed.
    const auto cacheWithQuotes = [&] {
        return cacheOf({Rec("t", 1, message_types::Image).version(1).status(S::Normal).image(kReady2),
                        Rec("q1", 2).version(1).text("a").quote(quote), Rec("q2", 3).version(1).text("b").quote(quote),
                        Rec("q3", 4).version(1).text("c").quote(quote)});
    };
    {
        MessageCache cache = cacheWithQuotes();
        const ReconcileResult result =
            reconcileMessages(cache, {Rec("t", 1, message_types::Image).version(2).status(S::Recalled)});
        for (const char *id : {"q1", "q2", "q3"}) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(result.changedIds.contains(QString::fromLatin1(id)));
            const ImQuotedMessage &shown = *cache.messages.find(QString::fromLatin1(id))->quotedMessage;
            EXPECT_EQ(shown.quoteState, QuoteState::Recalled);
            EXPECT_FALSE(shown.image);
        }
        // The messages still quote "t" and stay in the index, but their images are gone, so the
        // index must no longer report a managed image for this target.
        EXPECT_EQ(cache.messages.quotingIds(u"t"_s).size(), 3);
        EXPECT_FALSE(cache.messages.quotesWithManagedImage(u"t"_s));
    }
    {
        MessageCache cache = cacheWithQuotes();
        const QList<QString> changed = removeMessages(cache, {u"t"_s});
        EXPECT_EQ(changed.size(), 3);
        for (const char *id : {"q1", "q2", "q3"})
            EXPECT_EQ(cache.messages.find(QString::fromLatin1(id))->quotedMessage->quoteState, QuoteState::Unavailable);
        EXPECT_EQ(cache.messages.quotingIds(u"t"_s).size(), 3);
        // Removal has to update the index in the same way as a recall, though it runs through
        // another function.
        EXPECT_FALSE(cache.messages.quotesWithManagedImage(u"t"_s));
    }
}

// The same message may sit in the main list, the older messages and a detached window at once. One
// reconcile has to update all three, or the views would disagree about its text.
TEST(Reconcile, EveryListHoldingAMessageIsUpdated) {
    MessageCache cache = cacheOf({Rec("m", 1).version(1).text("a")});
    // Merged directly, since reconcileMessages would not add it to a second list. Its version is
    // already known from the seeding.
    cache.olderMessages.merge({Rec("m", 1).version(1).text("a")});
    // The detached window is optional and has to exist before its list can be filled.
    cache.detached = DetachedWindow{};
    cache.detached->messages.merge({Rec("m", 1).version(1).text("a")});
    reconcileMessages(cache, {Rec("m", 1).version(2).text("b")});
    for (const MessageList *list : {&cache.messages, &cache.olderMessages, &cache.detached->messages})
        EXPECT_EQ(list->find(u"m"_s)->currentVersion, 2);
}

} // namespace
} // namespace plix
