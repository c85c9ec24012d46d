/*
 * Drives CardSync against a fake cards API and a manual clock, so answers arrive when a test
 * resolves them and delays can be checked to the millisecond. A typical test puts cards in with
 * see, makes them visible, advances the clock until a read starts, then answers or fails that read
 * and looks at the entry. Actions go through act, whose result is awaited once the fake has been
 * given an answer. After an answer, flush or await lets the waiting code run before state is
 * checked. Reads and actions share one order, which decides whether a late answer may still be
 * applied.
 */
#include "core/cards/card_sync.h"

#include "core/env/api_response.h"
#include "core/time/manual_clock.h"

#include "support/await.h"
#include "card_json.h"
#include "fake_cards_api.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

const QString kConversation = u"c1"_s;

// Null data with no template and no dependencies: the content still has to be read, and
// seedDeferred has a gap to fill.
QJsonObject deferred() {
    return json(R"({"data":null})").toObject();
}

// The version goes into data.v, so versionOf can tell which answer won. Task 4 starts switched on,
// which gives a pause something visible to turn off.
QJsonObject card(int version, const QJsonArray &deps = {u"d1"_s}, const QJsonValue &validUntil = QJsonValue::Null) {
    const QJsonObject tpl = cardTemplate(json(R"({"t":"col","children":[
        {"t":"switch","on":{"$":"data.on"},"action":{"type":"reminder.setStatus","args":{"taskId":4,"status":{"$":"data.toggleStatus"}}}},
        {"t":"text","value":{"$":"data.title"}}]})"));
    return fullCard(tpl,
                    QJsonObject{{u"v"_s, version}, {u"taskId"_s, 4}, {u"on"_s, true}, {u"toggleStatus"_s, u"PAUSED"_s},
                                {u"canAck"_s, true}, {u"title"_s, u"Walk"_s}},
                    deps, validUntil);
}

// Returns -1 both for a missing entry and for one with nothing applied, so a check fails with a
// plain mismatch instead of dereferencing null.
int versionOf(const CardStateEntry *entry) {
    return entry && entry->applied ? entry->applied->card.json.value(u"data"_s)[u"v"_s].toInt() : -1;
}

// Handling one event can post another, so a single pass could leave work pending. Five passes is a
// fixed bound, not a wait until the queue is idle.
void flush() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// CardSync holds pointers to the clock and the API and a lambda over this fixture. Members are
// destroyed in reverse order, so sync must stay declared after them to go first.
class CardSyncTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeCardsApi api;
    // CardSync gets this through a lambda that reads it at call time, so a test can assign new
    // flags halfway and the next lookup sees them.
    CardAccess access;
    // The constant 0.5 takes the place of a random number, which makes the spread after a
    // reconnect exactly half of its range.
    std::unique_ptr<CardSync> sync = std::make_unique<CardSync>(CardSyncDeps{
        &api, &clock, [this](const QString &) { return access; }, [] { return 0.5; },
        [](const std::exception_ptr &error) {
            // An exception_ptr can be inspected only by rethrowing it. True means the server
            // definitely refused the action; an error without a status, or of another type, gives
            // false and leads to an unknown outcome and a re-read.
            try {
                std::rethrow_exception(error);
            } catch (const ApiResponseError &e) {
                return e.httpStatus().value_or(0) == 400;
            } catch (...) {
                return false;
            }
        },
        {}});

    // Begins and applies a message read in one go, without touching the cards API. The card
    // therefore gets the newest place in the order at the moment of the call and counts as just
    // validated.
    void see(const QString &messageId, const QJsonObject &attached) {
        sync->applyRead(sync->beginRead(kConversation), {{messageId, attached}});
    }

    // The index counts reads from the start of the test, and that read must already exist, which
    // is why callers check api.reads.size() first. A requested card left out of the answer counts
    // as a failed read for that card.
    void answerRead(int index, const QList<CardStateItem> &cards) {
        api.reads[index]->answer.resolve(CardStateAnswer{std::nullopt, cards});
        flush();
    }

    // Rejects the whole read, unlike an answer that merely lacks a card. Both feed the same
    // back-off.
    void failRead(int index) {
        api.reads[index]->answer.reject(std::make_exception_ptr(Error(u"NetworkError"_s, u"down"_s)));
        flush();
    }

    const CardStateEntry *entry(const QString &messageId) const { return sync->entry(kConversation, messageId); }
};

TEST_F(CardSyncTest, VisibleStaleCardsAreReadInBatchesOfTwentyOneReadAtATime) {
    QStringList ids;
    for (int i = 0; i < 25; ++i) {
        // Padding to two digits gives m00 to m24, so alphabetical order and visible order agree.
        ids << u"m%1"_s.arg(i, 2, 10, QChar(u'0'));
        see(ids.last(), deferred());
    }
    sync->setVisible(kConversation, ids, u"main"_s);
    clock.advance(499);
    EXPECT_TRUE(api.reads.isEmpty()) << "a read waits 500 ms after it was asked for";
    clock.advance(1);
    ASSERT_EQ(api.reads.size(), 1);
    EXPECT_EQ(api.reads[0]->messageIds, ids.mid(0, 20));
    // The first read is still unanswered, so the five cards left over have to wait however much
    // time passes.
    clock.advance(5000);
    EXPECT_EQ(api.reads.size(), 1) << "one read per conversation at a time";
    QList<CardStateItem> cards;
    for (const QString &id : ids.mid(0, 20))
        cards.append({id, card(1)});
    answerRead(0, cards);
    EXPECT_EQ(versionOf(entry(u"m00"_s)), 1);
    // The remaining five, m20 to m24, follow 500 ms after the answer without another call to
    // setVisible.
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 2);
    EXPECT_EQ(api.reads[1]->messageIds, ids.mid(20));
}

TEST_F(CardSyncTest, ReadsAreSpacedAndBackOffAfterFailures) {
    see(u"m1"_s, deferred());
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 1);
    // 1, 2, 4, 8, 16 s, then 30 s from each failure.
    const qint64 waits[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    // Even rounds answer without the card and odd rounds reject the read. Checking 1 ms before the
    // wait and again at its end pins the delay: in round 2 there are still three reads after 3999
    // ms and a fourth at 4000.
    for (qsizetype i = 0; i < qsizetype(std::size(waits)); ++i) {
        if (i % 2)
            failRead(int(i));
        else
            answerRead(int(i), {}); // the card is missing from the answer
        EXPECT_TRUE(entry(u"m1"_s)->readError);
        clock.advance(waits[i] - 1);
        EXPECT_EQ(api.reads.size(), i + 1) << "wait " << i;
        clock.advance(1);
        ASSERT_EQ(api.reads.size(), i + 2) << "wait " << i;
    }
    // Seven waits have produced eight reads, so index 7 is the one still open.
    answerRead(int(std::size(waits)), {{u"m1"_s, card(1)}});
    EXPECT_FALSE(entry(u"m1"_s)->readError);
    // Success reset the back-off: an invalidation reads after the usual 500 ms.
    clock.advance(5000);
    sync->invalidateDeps({u"d1"_s});
    clock.advance(500);
    EXPECT_EQ(api.reads.size(), qsizetype(std::size(waits)) + 2);
}

TEST_F(CardSyncTest, RetryForcesAReadPastTheBackOffButNotBeforeTheSpacing) {
    see(u"m1"_s, deferred());
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    clock.advance(500);
    failRead(0);
    clock.advance(1000);
    failRead(1); // back-off now 2 s
    sync->retry(kConversation);
    // The second read started at 1500 ms, so spacing allows the next one at 2500, while the
    // back-off alone would hold it until 3500.
    clock.advance(999);
    EXPECT_EQ(api.reads.size(), 2) << "still within 1 s of the previous read";
    clock.advance(1);
    EXPECT_EQ(api.reads.size(), 3) << "forced: at once past the spacing, not after the 2 s back-off";
}

TEST_F(CardSyncTest, ChangedDependenciesReconnectAndForegroundInvalidate) {
    see(u"m1"_s, card(1, {u"reminders:c1"_s}));
    see(u"m2"_s, card(1, {u"app:notes"_s}));
    sync->setVisible(kConversation, {u"m1"_s, u"m2"_s}, u"main"_s);
    clock.advance(10'000);
    EXPECT_TRUE(api.reads.isEmpty()) << "cards validated by the message read are fresh";

    // Only m1 names this dependency, so m2 stays out of the read although it is visible too.
    sync->invalidateDeps({u"reminders:c1"_s});
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 1);
    EXPECT_EQ(api.reads[0]->messageIds, QStringList{u"m1"_s});
    answerRead(0, {{u"m1"_s, card(2, {u"reminders:c1"_s})}});
    EXPECT_EQ(versionOf(entry(u"m1"_s)), 2);

    // Lets the 1 s spacing after the previous read run out, so the delay measured next comes from
    // the reconnect spread alone.
    clock.advance(5000);
    sync->invalidateAll(CardSync::Invalidation::Reconnect); // spread: half of 2 s
    clock.advance(999);
    EXPECT_EQ(api.reads.size(), 1);
    clock.advance(1);
    ASSERT_EQ(api.reads.size(), 2);
    EXPECT_EQ(api.reads[1]->messageIds, (QStringList{u"m1"_s, u"m2"_s}));
    answerRead(1, {{u"m1"_s, card(3)}, {u"m2"_s, card(3)}});

    clock.advance(5000);
    // Coming to the foreground has no spread, so the read starts after the usual 500 ms.
    sync->invalidateAll(CardSync::Invalidation::Foreground);
    clock.advance(500);
    EXPECT_EQ(api.reads.size(), 3);
}

TEST_F(CardSyncTest, DeferredCardsWithoutDependenciesFollowTheConversationsReminders) {
    see(u"m1"_s, deferred());
    // The dependency is built from the conversation id: c1 gives reminders:c1. Without it an
    // invalidation by dependency could not reach this card.
    sync->seedDeferred(kConversation, {u"m1"_s});
    EXPECT_EQ(entry(u"m1"_s)->deps, QStringList{u"reminders:c1"_s});
    // Seeding a message that was not seen before must not create an entry for it.
    sync->seedDeferred(kConversation, {u"m1"_s, u"unknown"_s});
    EXPECT_EQ(entry(u"unknown"_s), nullptr);
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    clock.advance(500);
    answerRead(0, {{u"m1"_s, card(1, {u"d7"_s})}});
    sync->seedDeferred(kConversation, {u"m1"_s});
    EXPECT_EQ(entry(u"m1"_s)->deps, QStringList{u"d7"_s}) << "an applied card keeps its own";
}

TEST_F(CardSyncTest, AnActionInvalidatesTheOtherCardsOfItsDependencies) {
    see(u"m1"_s, card(1, {u"d1"_s}));
    see(u"m2"_s, card(1, {u"d2"_s}));
    see(u"m3"_s, card(1, {u"d3"_s}));
    sync->setVisible(kConversation, {u"m1"_s, u"m2"_s, u"m3"_s}, u"main"_s);
    auto acting = sync->act(kConversation, u"m1"_s, json(R"({"type":"reminder.setStatus","args":{"taskId":4,"status":"PAUSED"}})").toObject());
    // The new card depends on d2 as well: m2 shares it, m3 shares nothing, m1 was just answered.
    api.actions[0]->answer.resolve(CardActionAnswer{std::nullopt, card(2, {u"d1"_s, u"d2"_s})});
    test::await(std::move(acting));
    // m2 is invalidated in the ordinary way, so its read waits the usual 500 ms.
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 1);
    EXPECT_EQ(api.reads[0]->messageIds, QStringList{u"m2"_s});
}

TEST_F(CardSyncTest, AnExpiredCardIsReadOnceUntilInvalidated) {
    // Both times are taken from the manual clock, so advancing it is what makes a card expire:
    // soon lies 5000 ms ahead and past 5000 ms behind.
    const QString soon = QDateTime::fromMSecsSinceEpoch(clock.wallMs() + 5000, Qt::UTC).toString(Qt::ISODateWithMs);
    const QString past = QDateTime::fromMSecsSinceEpoch(clock.wallMs() - 5000, Qt::UTC).toString(Qt::ISODateWithMs);
    see(u"m1"_s, card(1, {u"d1"_s}, soon));
    see(u"m2"_s, card(1, {u"d2"_s}, past));
    sync->setVisible(kConversation, {u"m1"_s, u"m2"_s}, u"main"_s);
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 1) << "the card that arrived expired is re-read";
    EXPECT_EQ(api.reads[0]->messageIds, QStringList{u"m2"_s});
    answerRead(0, {{u"m2"_s, card(2, {u"d2"_s}, past)}});
    // The clock stands at 500, so this step lands exactly on the expiry of m1 at 5000. The next
    // 500 ms are the normal delay before the read.
    clock.advance(4500);
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 2);
    EXPECT_EQ(api.reads[1]->messageIds, QStringList{u"m1"_s});
    // By now soon is in the past as well. Bringing the same expiry back must not start another
    // read, or the card would be fetched in a loop.
    answerRead(1, {{u"m1"_s, card(2, {u"d1"_s}, soon)}});
    clock.advance(120'000);
    EXPECT_EQ(api.reads.size(), 2) << "the same past time brought back is not re-read";
    EXPECT_EQ(clock.activeTimerCount(), 0) << "nothing left spinning";
    // An explicit invalidation lifts the block that the repeated expiry had put on m1.
    sync->invalidateDeps({u"d1"_s});
    clock.advance(500);
    EXPECT_EQ(api.reads.size(), 3);
}

TEST_F(CardSyncTest, CardsShownAgainAfterThirtySecondsAreRevalidated) {
    see(u"m1"_s, card(1));
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    sync->setVisible(kConversation, {}, u"main"_s);
    clock.advance(30'000);
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    // The card passes the 30 s mark while it stays visible, and nothing is read: age is looked at
    // when a card is shown, not while it is on screen.
    clock.advance(1000);
    EXPECT_TRUE(api.reads.isEmpty()) << "validated 30 s ago: still fresh";
    sync->setVisible(kConversation, {}, u"main"_s);
    clock.advance(1);
    // The card is now 31,001 ms old, past the limit. Coming back under another name, side, counts
    // as being shown again.
    sync->setVisible(kConversation, {u"m1"_s}, u"side"_s);
    clock.advance(500);
    EXPECT_EQ(api.reads.size(), 1);
}

TEST_F(CardSyncTest, ACodeDisablesTheConversationUntilAFullCardIsSeen) {
    see(u"m1"_s, deferred());
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    clock.advance(500);
    // An answer with a code and no cards switches the whole conversation off and drops its
    // entries.
    api.reads[0]->answer.resolve(CardStateAnswer{u"cards_disabled"_s, {}});
    flush();
    EXPECT_TRUE(sync->isDisabled(kConversation));
    EXPECT_EQ(entry(u"m1"_s), nullptr);
    // A deferred card does not prove that cards work again, so the conversation stays off. The 60
    // s that follow outlast the longest back-off of 30 s, so a pending retry would show up.
    see(u"m2"_s, deferred());
    sync->setVisible(kConversation, {u"m2"_s}, u"main"_s);
    clock.advance(60'000);
    EXPECT_EQ(api.reads.size(), 1);
    EXPECT_TRUE(sync->isDisabled(kConversation));
    // A card with data is what turns the conversation back on.
    see(u"m3"_s, card(1));
    EXPECT_FALSE(sync->isDisabled(kConversation));
    EXPECT_EQ(versionOf(entry(u"m3"_s)), 1);
}

TEST_F(CardSyncTest, CrossRegionIslandsReadOnlyWithTheReminderCapability) {
    access = {true, false, false, false};
    see(u"m1"_s, deferred());
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    clock.advance(5000);
    EXPECT_TRUE(api.reads.isEmpty());
    access.read = true;
    // Setting the flag notifies nobody, so it takes an invalidation to make CardSync ask for
    // access again.
    sync->invalidateAll(CardSync::Invalidation::Foreground);
    clock.advance(500);
    EXPECT_EQ(api.reads.size(), 1);
}

// Task 4 matches the reminder built by card, so the optimistic change is visible in data.on.
const QJsonObject kPause = json(R"({"type":"reminder.setStatus","args":{"taskId":4,"status":"PAUSED"}})").toObject();

TEST_F(CardSyncTest, ActionShowsAtOnceAndTheAnswerReplacesIt) {
    see(u"m1"_s, card(1));
    auto acting = sync->act(kConversation, u"m1"_s, kPause);
    EXPECT_EQ(displayedCard(*entry(u"m1"_s))->value(u"data"_s)[u"on"_s], QJsonValue(false)) << "optimistic";
    // No flush comes before this check, so an action with nothing queued ahead of it is sent
    // within the call to act.
    ASSERT_EQ(api.actions.size(), 1);
    const QJsonObject sent = api.actions[0]->request;
    EXPECT_EQ(sent.value(u"type"_s), QJsonValue(u"reminder.setStatus"_s));
    // QUuid::fromString gives a null id for text it cannot parse, so this also fails when opId is
    // missing.
    EXPECT_FALSE(QUuid::fromString(sent.value(u"opId"_s).toString()).isNull());
    QJsonObject answer = card(2);
    api.actions[0]->answer.resolve(CardActionAnswer{std::nullopt, answer});
    EXPECT_EQ(test::await(std::move(acting)).result, CardActResult::Success);
    EXPECT_EQ(versionOf(entry(u"m1"_s)), 2);
    EXPECT_TRUE(entry(u"m1"_s)->optimistic.isEmpty());

    auto again = sync->act(kConversation, u"m1"_s, kPause);
    ASSERT_EQ(api.actions.size(), 2);
    EXPECT_NE(api.actions[1]->request.value(u"opId"_s), sent.value(u"opId"_s)) << "a fresh opId per action";
    api.actions[1]->answer.resolve(CardActionAnswer{std::nullopt, card(3)});
    test::await(std::move(again));
}

TEST_F(CardSyncTest, AnOlderReadArrivingAfterAnActionDoesNotOverwriteIt) {
    see(u"m1"_s, card(1));
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    sync->invalidateDeps({u"d1"_s});
    clock.advance(500);
    ASSERT_EQ(api.reads.size(), 1);
    auto acting = sync->act(kConversation, u"m1"_s, kPause);
    api.actions[0]->answer.resolve(CardActionAnswer{std::nullopt, card(5)});
    test::await(std::move(acting));
    // The read began before the action and answers after it. Its place in the order dates from its
    // start, so it loses; the version numbers 4 and 5 serve only to tell the two cards apart.
    answerRead(0, {{u"m1"_s, card(4)}});
    EXPECT_EQ(versionOf(entry(u"m1"_s)), 5);
}

TEST_F(CardSyncTest, TwoTogglesOfOneReminderAreSentOneAfterTheOther) {
    see(u"m1"_s, card(1));
    see(u"m2"_s, card(1));
    const QJsonObject resume = json(R"({"type":"reminder.setStatus","args":{"taskId":4,"status":"ACTIVE"}})").toObject();
    auto first = sync->act(kConversation, u"m1"_s, kPause);
    // The toggles come from different messages but name the same task, so the queue has to go by
    // task and not by message.
    auto second = sync->act(kConversation, u"m2"_s, resume);
    flush();
    EXPECT_EQ(api.actions.size(), 1) << "same task: the second waits";
    EXPECT_EQ(displayedCard(*entry(u"m2"_s))->value(u"data"_s)[u"on"_s], QJsonValue(true)) << "shown while queued";
    api.actions[0]->answer.resolve(CardActionAnswer{std::nullopt, card(2)});
    test::await(std::move(first));
    flush();
    ASSERT_EQ(api.actions.size(), 2);
    EXPECT_EQ(api.actions[1]->messageId, u"m2"_s);
    api.actions[1]->answer.resolve(CardActionAnswer{std::nullopt, card(2)});
    EXPECT_EQ(test::await(std::move(second)).result, CardActResult::Success);
}

TEST_F(CardSyncTest, FailedActionsRollBackAndOnlyUnknownOutcomesReRead) {
    see(u"m1"_s, card(1));
    sync->setVisible(kConversation, {u"m1"_s}, u"main"_s);
    // Each row gives the way the API answers, the expected result and whether a re-read must
    // follow. A refusal leaves the known state valid; after a timeout the server may or may not
    // have acted, so the card has to be fetched.
    const struct {
        const char *name;
        std::function<void(Deferred<CardActionAnswer> &)> answer;
        CardActResult result;
        bool reread;
    } cases[] = {
        {"refused", [](auto &d) { d.resolve(CardActionAnswer{u"not_allowed"_s, {}}); }, CardActResult::Failed, false},
        {"read only", [](auto &d) { d.resolve(CardActionAnswer{u"read_only"_s, {}}); }, CardActResult::ReadOnly, false},
        {"definitive",
         [](auto &d) {
             d.reject(std::make_exception_ptr(ApiResponseError(400, u"bad"_s, QJsonValue(), 400)));
         },
         CardActResult::Failed, false},
        {"unknown", [](auto &d) { d.reject(std::make_exception_ptr(TimeoutError())); }, CardActResult::Unknown, true},
    };
    for (const auto &c : cases) {
        // Moves past the 1 s spacing between reads, so a forced read has nothing left to wait for.
        clock.advance(2000);
        const qsizetype readsBefore = api.reads.size();
        auto acting = sync->act(kConversation, u"m1"_s, kPause);
        EXPECT_EQ(entry(u"m1"_s)->optimistic.size(), 1) << c.name;
        // The fake keeps the actions of earlier rows, so the one just sent is the last.
        c.answer(api.actions.last()->answer);
        EXPECT_EQ(test::await(std::move(acting)).result, c.result) << c.name;
        EXPECT_TRUE(entry(u"m1"_s)->optimistic.isEmpty()) << c.name;
        EXPECT_EQ(displayedCard(*entry(u"m1"_s))->value(u"data"_s)[u"on"_s], QJsonValue(true)) << c.name;
        // Advancing by zero runs timers that are already due, which is enough for a forced read.
        clock.advance(0);
        EXPECT_EQ(api.reads.size(), readsBefore + (c.reread ? 1 : 0)) << c.name << ": forced at once";
        if (c.reread)
            answerRead(int(api.reads.size() - 1), {{u"m1"_s, card(1)}});
    }
}

TEST_F(CardSyncTest, ActionsThatCannotRunAreDroppedWithAReason) {
    see(u"hidden"_s, json(R"({"hidden":true})").toObject());
    QJsonObject acked = card(1);
    // QJsonObject::value returns a copy, so the edited data has to be inserted back into the card.
    QJsonObject data = acked.value(u"data"_s).toObject();
    data.insert(u"canAck"_s, false);
    acked.insert(u"data"_s, data);
    see(u"acked"_s, acked);
    see(u"pending"_s, deferred());
    const QJsonObject ack = json(R"({"type":"fire.ack"})").toObject();
    // The row pending has an entry but nothing applied, and is reported like a message that was
    // never seen. Conversation c9 has had no card at all, so it counts as disabled although no
    // code switched it off.
    const struct {
        const char *conversation;
        const char *message;
        QJsonObject action;
        const char *reason;
    } cases[] = {
        {"c1", "nothing", kPause, "missing_card"},
        {"c1", "pending", kPause, "missing_card"},
        {"c1", "hidden", kPause, "hidden_card"},
        {"c1", "acked", ack, "cannot_ack"},
        {"c9", "m1", kPause, "disabled"},
    };
    for (const auto &c : cases) {
        // No API answer is prepared here, so act has to finish by itself.
        const CardActOutcome outcome = test::await(
            sync->act(QString::fromLatin1(c.conversation), QString::fromLatin1(c.message), c.action));
        EXPECT_EQ(outcome.result, CardActResult::Cancelled) << c.reason;
        EXPECT_EQ(outcome.reason, QString::fromLatin1(c.reason));
    }
    EXPECT_TRUE(api.actions.isEmpty());
}

TEST_F(CardSyncTest, ResetDropsQueuedActionsAndLateAnswers) {
    see(u"m1"_s, card(1));
    auto first = sync->act(kConversation, u"m1"_s, kPause);
    // This names the same task as the first action, so it is still queued when the reset comes.
    auto second = sync->act(kConversation, u"m1"_s, kPause);
    sync->reset();
    api.actions[0]->answer.resolve(CardActionAnswer{std::nullopt, card(2)});
    EXPECT_EQ(test::await(std::move(first)).result, CardActResult::ContextChanged);
    EXPECT_EQ(test::await(std::move(second)).result, CardActResult::ContextChanged);
    // The queued action must not reach the API, and the late answer to the first must not bring
    // the entry back.
    EXPECT_EQ(api.actions.size(), 1);
    EXPECT_EQ(entry(u"m1"_s), nullptr);
}

TEST_F(CardSyncTest, CrossRegionActionsNeedTheWriteCapability) {
    see(u"m1"_s, card(1));
    // Pausing is refused with only the third flag off, and below, resuming with only the fourth
    // off, so the two directions are checked separately.
    access = {true, true, false, true};
    EXPECT_EQ(test::await(sync->act(kConversation, u"m1"_s, kPause)).result, CardActResult::CapabilityChanged);
    access = {true, true, true, false};
    const QJsonObject resume = json(R"({"type":"reminder.setStatus","args":{"taskId":4,"status":"ACTIVE"}})").toObject();
    EXPECT_EQ(test::await(sync->act(kConversation, u"m1"_s, resume)).result, CardActResult::CapabilityChanged);
    EXPECT_TRUE(api.actions.isEmpty());
    // A refused action must leave nothing behind in the overlay, or the card would keep showing a
    // change that was not sent.
    EXPECT_TRUE(entry(u"m1"_s)->optimistic.isEmpty());
}

} // namespace
