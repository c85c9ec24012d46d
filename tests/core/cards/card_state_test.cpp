/*
 * Checks how an incoming card is merged into a CardStateEntry and how pending actions are laid
 * over it for display. mergeCardState takes the card with a pair of numbers, the sequence that
 * orders reads and actions and the number kept as fetchedInv, then a time in milliseconds and the
 * kind of merge. displayedCard returns a changed copy, so the applied card stays as it was merged.
 * The first test reuses one entry from step to step, so its steps depend on their order.
 */
#include "core/cards/card_state.h"

#include "card_json.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// The shell style matters to the action tests: acknowledging collapses a message shell but expands
// a note shell.
const QJsonObject kTemplate = cardTemplate(textNode(u"x"_s), {{u"shell"_s, json(R"({"style":"message","summary":"s"})")}});

QJsonObject cardWith(const char *data, const QJsonArray &deps = {u"d1"_s}) {
    return fullCard(kTemplate, json(data).toObject(), deps);
}

TEST(CardStateMerge, SequenceBarrierDeferredAndValidation) {
    CardStateEntry entry;
    // A deferred card only brings its dependencies while nothing is applied.
    QJsonObject deferred = cardWith("{}", {u"reminders:c1"_s});
    // Null data is what makes the card deferred; its template and dependencies are still there.
    deferred.insert(u"data"_s, QJsonValue::Null);
    EXPECT_TRUE(mergeCardState(entry, deferred, {1, 0}, 100, CardMergeKind::Read));
    EXPECT_FALSE(entry.applied);
    EXPECT_EQ(entry.deps, QStringList{u"reminders:c1"_s});

    EXPECT_TRUE(mergeCardState(entry, cardWith(R"({"v":1})"), {5, 2}, 200, CardMergeKind::Read));
    EXPECT_EQ(entry.applied->seq, 5);
    EXPECT_EQ(entry.fetchedInv, 2);
    EXPECT_EQ(entry.deps, QStringList{u"d1"_s});
    EXPECT_EQ(entry.lastValidatedAt, 200);

    // Sequence 4 is below the applied 5, so it loses on order alone. The next two carry newer
    // sequences, 6 and 7, and are refused for their content.
    EXPECT_FALSE(mergeCardState(entry, cardWith(R"({"v":0})"), {4, 3}, 300, CardMergeKind::Read)) << "older seq";
    EXPECT_FALSE(mergeCardState(entry, deferred, {6, 3}, 300, CardMergeKind::Read)) << "deferred over applied";
    EXPECT_FALSE(mergeCardState(entry, json(R"({"schema":"x"})"), {7, 3}, 300, CardMergeKind::Read)) << "invalid";

    // An action's answer raises the barrier: a read that started before it
    // (a lower seq) cannot overwrite it, even though it answers later.
    EXPECT_TRUE(mergeCardState(entry, cardWith(R"({"v":2})"), {9, 3}, 400, CardMergeKind::Action));
    EXPECT_EQ(entry.barrierSeq, 9);
    EXPECT_FALSE(mergeCardState(entry, cardWith(R"({"v":1})"), {8, 3}, 500, CardMergeKind::Read));
    EXPECT_EQ(entry.applied->card.json.value(u"data"_s).toObject().value(u"v"_s).toInt(), 2);
    EXPECT_EQ(entry.fetchedInv, 3) << "fetchedInv never goes down";

    // A hidden card keeps the dependencies it had.
    EXPECT_TRUE(mergeCardState(entry, json(R"({"hidden":true})"), {10, 1}, 600, CardMergeKind::Read));
    EXPECT_EQ(entry.deps, QStringList{u"d1"_s});
    // The hidden card came with 1, which is below the recorded 3, so 3 stays.
    EXPECT_EQ(entry.fetchedInv, 3);
    EXPECT_FALSE(entry.validUntil);
}

TEST(CardStateMerge, ExpiryIsParsedWithItsOffset) {
    CardStateEntry entry;
    mergeCardState(entry, fullCard(kTemplate, {}, {}, u"2027-01-02T10:00:00+02:00"_s), {1, 0}, 0, CardMergeKind::Read);
    // 10:00 at two hours ahead of UTC is 08:00 UTC. Dropping the offset would let the card expire
    // two hours late.
    EXPECT_EQ(entry.validUntil, QDateTime::fromString(u"2027-01-02T08:00:00Z"_s, Qt::ISODate).toMSecsSinceEpoch());
}

TEST(CardOptimistic, ActionsLaidOverTheAppliedData) {
    CardStateEntry entry;
    mergeCardState(entry,
                   cardWith(R"({"record":{"_id":"r1","done":false},"records":[{"_id":"r1","n":1},{"_id":"r2","n":2}],
                              "reminders":[{"taskId":4,"on":true,"toggleStatus":"PAUSED"},{"taskId":5,"on":true}],
                              "canAck":true,"ackHint":"Done for today"})"),
                   {1, 0}, 0, CardMergeKind::Read);
    // The two updates of r1 touch different fields, so neither may undo the other. The text in the
    // last item becomes the headline.
    entry.optimistic = {
        {1, json(R"({"type":"app.update","args":{"id":"r1","field":"done","value":true}})").toObject(), {}},
        {2, json(R"({"type":"app.update","args":{"id":"r1","field":"n","value":7}})").toObject(), {}},
        {3, json(R"({"type":"reminder.setStatus","args":{"taskId":4,"status":"PAUSED"}})").toObject(), {}},
        {4, json(R"({"type":"fire.ack"})").toObject(), u"Alarm off"_s},
    };
    const QJsonObject shown = *displayedCard(entry);
    const QJsonObject data = shown.value(u"data"_s).toObject();
    // r1 is both the single record and a row in records, so an update by id has to reach both
    // places and leave r2 alone.
    EXPECT_EQ(data.value(u"record"_s), json(R"({"_id":"r1","done":true,"n":7})"));
    EXPECT_EQ(data.value(u"records"_s), json(R"([{"_id":"r1","n":7,"done":true},{"_id":"r2","n":2}])"));
    // Pausing task 4 turns it off and flips toggleStatus to ACTIVE, so the next press would resume
    // it. Task 5 is not named by the action and keeps its row.
    EXPECT_EQ(data.value(u"reminders"_s),
              json(R"([{"taskId":4,"on":false,"toggleStatus":"ACTIVE"},{"taskId":5,"on":true}])"));
    EXPECT_EQ(data.value(u"acknowledged"_s), QJsonValue(true));
    EXPECT_EQ(data.value(u"octoState"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(data.value(u"canAck"_s), QJsonValue(false));
    EXPECT_EQ(data.value(u"hint"_s), QJsonValue(u"Done for today"_s));
    EXPECT_EQ(data.value(u"headline"_s), QJsonValue(u"Alarm off"_s));
    EXPECT_EQ(data.value(u"folded"_s), QJsonValue(true));
    EXPECT_EQ(shown.value(u"template"_s)[u"shell"_s][u"collapsedByDefault"_s], QJsonValue(true));
    // The applied card itself is untouched.
    EXPECT_EQ(entry.applied->card.json.value(u"data"_s)[u"record"_s][u"done"_s], QJsonValue(false));
}

TEST(CardOptimistic, FireAckExpandsANoteShell) {
    CardStateEntry entry;
    // It starts collapsed, so reading false afterwards shows that the acknowledgement opened it.
    QJsonObject note = cardTemplate(textNode(u"x"_s), {{u"shell"_s, json(R"({"style":"note","summary":"s","collapsedByDefault":true})")}});
    mergeCardState(entry, fullCard(note, json(R"({"canAck":true})").toObject()), {1, 0}, 0, CardMergeKind::Read);
    entry.optimistic = {{1, json(R"({"type":"fire.ack"})").toObject(), {}}};
    const QJsonObject shown = *displayedCard(entry);
    EXPECT_EQ(shown.value(u"template"_s)[u"shell"_s][u"collapsedByDefault"_s], QJsonValue(false));
    EXPECT_FALSE(shown.value(u"data"_s).toObject().contains(u"folded"_s));
}

} // namespace
