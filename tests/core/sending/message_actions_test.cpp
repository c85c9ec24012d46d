/*
 * Covers what a user can do with messages after sending them, and the texts kept along the way.
 * Unsending asks the service, merges the recalled record and keeps the old text for a while so
 * that it can be edited again. Deleting hides rows first and settles the outcome when the answer
 * comes. The fixture shares one fake clock and store between the actions and the kept drafts, and
 * its callbacks write to lists, so the tests can check results as well as the order of effects.
 */
#include "core/sending/message_actions.h"

#include "core/sending/chat_drafts.h"
#include "core/sending/recall_rules.h"
#include "core/sending/recalled_drafts.h"
#include "core/http/http_transport.h"
#include "sending_harness.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a message that passes the recall rules as long as receivedMs is recent; the tests then
// spoil one property at a time. The time is written in UTC with milliseconds, so ages computed
// from it stay exact.
ImMessage own(const QString &id, qint64 receivedMs, QStringView type = message_types::Text) {
    ImMessage m;
    m.messageId = id;
    m.conversationId = u"c1"_s;
    m.senderParticipantId = u"p-me"_s;
    m.messageType = type.toString();
    m.displayStatus = DisplayStatus::Normal;
    m.displayPayload = QJsonObject{{u"text"_s, u"secret words"_s}};
    m.serverReceivedAt = QDateTime::fromMSecsSinceEpoch(receivedMs, Qt::UTC).toString(Qt::ISODateWithMs);
    return m;
}

TEST(RecallRulesTest, OnlyTheUsersOwnRecentMessagesOfUnsendableKinds) {
    const qint64 now = 1'700'000'000'000;
    struct Case {
        const char *name;
        std::function<void(ImMessage &)> change;
        qint64 ageMs;
        bool offered;
    };
    // The limit is inclusive: an age of 120,000 ms still passes and 121,000 does not. A time that
    // cannot be parsed counts as not recallable.
    const QList<Case> cases = {
        {"own text just sent", {}, 1000, true},
        {"exactly two minutes", {}, 120'000, true},
        {"121 seconds", {}, 121'000, false},
        {"someone else's", [](ImMessage &m) { m.senderParticipantId = u"p-other"_s; }, 1000, false},
        {"already recalled", [](ImMessage &m) { m.displayStatus = DisplayStatus::Recalled; }, 1000, false},
        {"edited", [](ImMessage &m) { m.displayStatus = DisplayStatus::Edited; }, 1000, true},
        {"a card", [](ImMessage &m) { m.messageType = u"CARD"_s; }, 1000, true},
        {"a system event", [](ImMessage &m) { m.messageType = u"SYSTEM_EVENT"_s; }, 1000, false},
        {"an unreadable time", [](ImMessage &m) { m.serverReceivedAt = u"soon"_s; }, 1000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImMessage m = own(u"m1"_s, now - c.ageMs);
        // Cases without a change hold an empty std::function, and calling one would throw.
        if (c.change)
            c.change(m);
        EXPECT_EQ(canRecallMessage(m, u"p-me"_s, now), c.offered);
    }
}

class MessageActionsTest : public ::testing::Test {
protected:
    SendingHarness h;
    QString userNo = u"u1"_s;
    // The user is read through a callback at the time of use, so a test can switch users by
    // assigning userNo. The members above must be declared before actions, which takes pointers to
    // them when it is built.
    RecalledDrafts drafts{h.clock, h.storage, [this] { return userNo; }};
    QStringList merged;
    QStringList log; // hide / unhide / remove / reload, in order
    MessageActions actions{MessageActionsDeps{
        .api = h.api.get(),
        .context = &h.context,
        .drafts = &drafts,
        .recallAllowed = {},
        .toast = [this](const QString &key) { h.toasts << key; },
        .refreshIslands = [this] { ++h.islandRefreshes; },
        .merge = [this](const QString &, const ImMessage &record) { merged << record.messageId; },
        .setHidden = [this](const QString &, const QStringList &ids,
                            bool hidden) { log << (hidden ? u"hide "_s : u"unhide "_s) + ids.join(u','); },
        .remove = [this](const QString &, const QStringList &ids) { log << u"remove "_s + ids.join(u','); },
        .reload = [this](const QString &) { log << u"reload"_s; },
        .cacheGeneration = {},
    }};
};

TEST_F(MessageActionsTest, UnsendOutcomesAndTheirTexts) {
    struct Case {
        const char *name;
        std::optional<TransportResponse> response; // nullopt: the network fails
        RecallResult result;
        QStringList toasts;
        bool failedRecall;
    };
    const QJsonObject recalled{{u"messageId"_s, u"m1"_s}, {u"conversationId"_s, u"c1"_s}, {u"conversationSeq"_s, 1},
                               {u"messageType"_s, u"TEXT"_s}, {u"displayStatus"_s, u"RECALLED"_s}};
    // Handled means that a toast was already shown; the other results come back without one. Only
    // the busy island also marks the message as a failed recall.
    const QList<Case> cases = {
        {"accepted", SendingHarness::envelope(recalled), RecallResult::Ok, {}, false},
        {"too late", SendingHarness::error(400, 43001), RecallResult::Expired, {}, false},
        {"island refuses", SendingHarness::error(400, 43101), RecallResult::Handled, {u"island.unsupported"_s}, false},
        {"island busy", SendingHarness::error(400, 43103), RecallResult::Handled, {u"sending.tryLater"_s}, true},
        {"another refusal", SendingHarness::error(403, 403), RecallResult::Rejected, {}, false},
        {"the network", std::nullopt, RecallResult::Network, {}, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new id per case keeps kept drafts and failed recalls of one case out of the next. The
        // accepted case runs first and so gets m1, the id its answer names.
        const QString id = u"m%1"_s.arg(++n);
        h.toasts.clear();
        merged.clear();
        // Throwing stands for a connection that broke, while a returned response stands for an
        // answer from the service.
        h.fault = [&](const SentRequest &) -> std::optional<TransportResponse> {
            if (!c.response)
                throw NetworkError(u"down"_s);
            return c.response;
        };
        EXPECT_EQ(await(actions.recall(own(id, h.clock.wallMs()))), c.result);
        EXPECT_EQ(h.toasts, c.toasts);
        EXPECT_EQ(actions.failedRecalls().contains(id), c.failedRecall);
        EXPECT_EQ(merged.size(), c.result == RecallResult::Ok ? 1 : 0);
        EXPECT_EQ(drafts.read(id).isEmpty(), c.result != RecallResult::Ok) << "only an unsent text is kept";
    }
}

TEST_F(MessageActionsTest, ASecondUnsendWhileOneRunsIsRefusedWithoutARequest) {
    h.hold();
    auto first = actions.recall(own(u"m1"_s, h.clock.wallMs()));
    // Lets the first recall reach the transport, where it is held, so that the second call meets
    // one in progress.
    h.settle();
    EXPECT_EQ(await(actions.recall(own(u"m1"_s, h.clock.wallMs()))), RecallResult::Rejected);
    EXPECT_EQ(h.transport.sent.size(), 1);
}

TEST_F(MessageActionsTest, ARecalledTextCanBeReEditedForFiveMinutesAlsoAfterARestart) {
    drafts.keep(u"m1"_s, u"draft text"_s);
    // The limit is 300,000 ms. At 299,000 the text is still there, and the 1,000 ms added further
    // down reach the limit exactly, which already counts as expired.
    h.clock.advance(299'000);
    EXPECT_EQ(drafts.read(u"m1"_s), u"draft text"_s);
    // The next start reads what was kept.
    RecalledDrafts restarted(h.clock, h.storage, [this] { return userNo; });
    // The new object shares only the store with the old one, so it has to load before it can read
    // anything.
    await(restarted.load());
    EXPECT_EQ(restarted.read(u"m1"_s), u"draft text"_s);
    userNo = u"u2"_s;
    EXPECT_TRUE(restarted.read(u"m1"_s).isEmpty()) << "another user's drafts are not offered";
    userNo = u"u1"_s;
    h.clock.advance(1'000);
    EXPECT_TRUE(restarted.read(u"m1"_s).isEmpty());
    h.settle();
    EXPECT_FALSE(await(h.storage.get(RecalledDrafts::kKey))) << "expired entries leave the store";

    drafts.keep(u"m2"_s, u"again"_s);
    drafts.forgetUser(u"u1"_s);
    EXPECT_TRUE(drafts.read(u"m2"_s).isEmpty());
    h.settle();
    EXPECT_FALSE(await(h.storage.get(RecalledDrafts::kKey))) << "signing out removes them";
}

TEST_F(MessageActionsTest, DeleteForMeHidesAtOnceAndRestoresOnFailure) {
    h.fault = [](const SentRequest &) -> std::optional<TransportResponse> {
        return SendingHarness::envelope(QJsonObject{{u"deletedMessageIds"_s, QJsonArray{u"m1"_s, u"m2"_s}}});
    };
    // The repeated m1 is dropped before anything happens. The hidden mark is lifted only after the
    // records are removed; the other way round the rows could show again for a moment.
    EXPECT_TRUE(await(actions.deleteForMe(u"c1"_s, {u"m1"_s, u"m2"_s, u"m1"_s})));
    EXPECT_EQ(log, (QStringList{u"hide m1,m2"_s, u"remove m1,m2"_s, u"unhide m1,m2"_s}));

    log.clear();
    h.fault = [](const SentRequest &) -> std::optional<TransportResponse> { return SendingHarness::error(500, 500); };
    EXPECT_FALSE(await(actions.deleteForMe(u"c1"_s, {u"m3"_s})));
    // On failure the rows come back first, and a reload then brings the conversation in line with
    // the service.
    EXPECT_EQ(log, (QStringList{u"hide m3"_s, u"unhide m3"_s, u"reload"_s}));

    log.clear();
    // The fault from above still answers 500. With the last argument true no row is hidden
    // beforehand, so a failure has nothing to restore and no reload follows.
    EXPECT_FALSE(await(actions.deleteForMe(u"c1"_s, {u"m3"_s}, true)));
    EXPECT_TRUE(log.isEmpty()) << "waiting for the service hides nothing";
}

TEST(ChatDraftsTest, DraftsAndRequestsPerConversationGoWithTheUser) {
    ChatDrafts drafts;
    QStringList changed;
    QObject::connect(&drafts, &ChatDrafts::draftChanged, [&](const QString &id) { changed << id; });
    drafts.setDraft(u"c1"_s, u"half a\nthought"_s);
    // Setting the same text again, or a blank one where no draft exists, emits no signal, so the
    // list holds c1 once.
    drafts.setDraft(u"c1"_s, u"half a\nthought"_s);
    drafts.setDraft(u"c2"_s, u"   "_s);
    EXPECT_EQ(changed, QStringList{u"c1"_s});
    EXPECT_EQ(ChatDrafts::previewOf(drafts.draft(u"c1"_s)), u"half a thought"_s);
    drafts.setDraft(u"c1"_s, u" "_s);
    EXPECT_TRUE(drafts.draft(u"c1"_s).isEmpty());

    drafts.requestSend(u"c1"_s, u"first"_s);
    drafts.requestSend(u"c1"_s, u"latest"_s);
    drafts.requestPrefill(u"c2"_s, u"fill"_s);
    // A prefill request is kept apart from a send request, so asking c2 for a send finds nothing
    // and leaves the prefill in place.
    EXPECT_FALSE(drafts.takeSendRequest(u"c2"_s));
    EXPECT_EQ(drafts.takeSendRequest(u"c1"_s), u"latest"_s);
    EXPECT_FALSE(drafts.takeSendRequest(u"c1"_s)) << "taken once";
    drafts.setDraft(u"c3"_s, u"kept"_s);
    // Both kinds of leftovers go: the prefill still waiting for c2 and the draft of c3.
    drafts.userChanged();
    EXPECT_FALSE(drafts.takePrefillRequest(u"c2"_s));
    EXPECT_TRUE(drafts.draft(u"c3"_s).isEmpty());
}

} // namespace
