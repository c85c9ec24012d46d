/*
 * Drives the companion store against a fake service and a manual clock, through probes, paging,
 * reading, sending, clearing, muting and changes of account. A test usually puts messages into the
 * fake, awaits a refresh so that the store probes and pulls them, and then compares the store's
 * state with the calls the fake recorded. Setting the fake's hold keeps a call open, which lets a
 * test look at the state in between or change the account under it. The fixture stands in for the
 * endpoint registry and collects the store's signals.
 */
#include "core/companion/companion_store.h"

#include "core/env/api_response.h"
#include "core/im/endpoint_registry.h"
#include "core/http/http_transport.h"
#include "core/time/manual_clock.h"
#include "fake_companion_api.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class CompanionStoreTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeCompanionApi api;
    QString endpoint = u"ep-1"_s;
    int invalidated = 0;
    // Declared after the clock and the API it points to, so it is destroyed before them.
    std::unique_ptr<CompanionStore> store;
    QStringList readEvents;
    QList<CompanionNotificationCandidate> candidates;

    void SetUp() override {
        CompanionEndpoints endpoints;
        endpoints.ensure = [this]() -> QCoro::Task<QString> { co_return QString(endpoint); }; // a copy: QCoro moves a returned member
        endpoints.peek = [this] { return std::optional<QString>(endpoint); };
        endpoints.invalidate = [this]() -> QCoro::Task<> {
            ++invalidated;
            endpoint = u"ep-2"_s; // the registry registers afresh
            co_return;
        };
        endpoints.isRejected = isEndpointRejectedError;
        store = std::make_unique<CompanionStore>(CompanionStoreDeps{&api, &clock, endpoints});
        // Both signals are connected before the account is set, so nothing the store emits for
        // that account can be missed.
        QObject::connect(store.get(), &CompanionStore::allRead, [this](const QString &id) { readEvents << id; });
        QObject::connect(store.get(), &CompanionStore::notificationCandidate,
                         [this](const CompanionNotificationCandidate &c) { candidates << c; });
        store->setAccount(u"u1"_s, u"https://api.test"_s);
    }

    void refresh(CompanionRefreshKind kind = CompanionRefreshKind::Baseline) { await(store->refresh(kind)); }

    // Keeps the order of the calls, so a test can check which endpoint was tried first as well as
    // how often.
    QStringList callsLike(const QString &prefix) const {
        QStringList out;
        for (const QString &c : api.calls) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }
};

TEST_F(CompanionStoreTest, FirstProbeLoadsTheLatestPageAndAcknowledges) {
    api.addMany(100);
    api.unread = 3;
    refresh();
    EXPECT_EQ(store->status(), CompanionStatus::Ready);
    EXPECT_EQ(store->historyStatus(), CompanionHistoryStatus::Ready);
    ASSERT_EQ(store->messages().size(), 50);
    // The service holds 1 to 100 and a page takes 50, so the latest page is 51 to 100.
    EXPECT_EQ(store->messages().first().conversationSeq, 51);
    // The page named no older mark but had more: older history starts at 51.
    EXPECT_EQ(store->nextBeforeSeq(), 51);
    // The cursor is how far the store has pulled, and the acknowledgement follows it. Neither
    // marks anything read: the unread count keeps the service's 3.
    EXPECT_EQ(store->cursor(), 100);
    EXPECT_EQ(store->acked(), 100);
    EXPECT_EQ(store->unreadCount(), 3);
    // Not focused: nothing is marked read.
    EXPECT_TRUE(callsLike(u"read"_s).isEmpty());

    await(store->loadOlder());
    // The older page brings 1 to 50. With nothing below it, the mark for older history disappears.
    EXPECT_EQ(store->messages().size(), 100);
    EXPECT_EQ(store->nextBeforeSeq(), std::nullopt);
}

TEST_F(CompanionStoreTest, HighWatermarkAtTheReadMarkShowsNoUnread) {
    api.addMany(40);
    api.lastReadSeq = 40;
    api.unread = 3;
    refresh();
    // The service still claims 3, but the top, 40, is not above the read mark, so the store shows
    // 0.
    EXPECT_EQ(store->unreadCount(), 0);
    EXPECT_EQ(store->readMark(), 40);
}

TEST_F(CompanionStoreTest, FocusMarksReadAndTellsTheReadListeners) {
    api.addMany(10);
    api.unread = 10;
    refresh();
    // Only what the focus itself causes should count below.
    readEvents.clear();
    store->setFocused(u"bo-1"_s, true);
    // setFocused gives nothing to await, so the test waits until the mark has moved.
    ASSERT_TRUE(waitUntil([&] { return store->readMark() == 10; }));
    EXPECT_EQ(store->unreadCount(), 0);
    // One call up to the cursor is expected, not one for each message.
    EXPECT_EQ(callsLike(u"read"_s), QStringList{u"read 10"_s});
    EXPECT_TRUE(readEvents.contains(u"bo-1"_s));
}

TEST_F(CompanionStoreTest, ForwardPullStopsAfterTwentyPagesAndQueuesAnotherPass) {
    api.addMany(10);
    refresh();
    api.calls.clear();
    // 1'250 messages make 25 pages, five more than one pass may pull. The first pass ends at
    // 1'010, the second brings the remaining 250.
    api.addMany(50 * 25);
    refresh();
    // 20 pages, then a new pass (a probe) before the next page.
    const qsizetype secondProbe = api.calls.indexOf(u"conversation"_s, 1);
    ASSERT_GT(secondProbe, 0);
    qsizetype pagesBefore = 0;
    for (qsizetype i = 0; i < secondProbe; ++i)
        pagesBefore += api.calls.at(i).startsWith(u"messages after"_s) ? 1 : 0;
    EXPECT_EQ(pagesBefore, 20);
    // Nothing is awaited after refresh(), so the task it awaits must also cover the queued pass.
    EXPECT_EQ(store->cursor(), api.top());
    EXPECT_EQ(store->messages().size(), 10 + 50 * 25);
}

TEST_F(CompanionStoreTest, SendsAreDeduplicatedByClientId) {
    api.addMany(2);
    refresh();
    // Keeps the send open, so that its pending entry can be seen and the same id tried a second
    // time.
    api.hold = Deferred<>();
    auto first = store->sendText(u"bo-1"_s, u"c-1"_s, u"hello"_s);
    ASSERT_EQ(store->pending().size(), 1);
    EXPECT_EQ(store->pending().first().status, CompanionPendingStatus::Sending);
    // The same id while it is on its way is refused.
    EXPECT_FALSE(await(store->sendText(u"bo-1"_s, u"c-1"_s, u"hello"_s)));
    api.hold->resolve();
    api.hold.reset();
    EXPECT_TRUE(await(std::move(first)));
    // The entry leaves the pending list once the message itself is there; the client id on the
    // message ties the two together.
    EXPECT_TRUE(store->pending().isEmpty());
    EXPECT_EQ(store->messages().last().clientMessageId, u"c-1"_s);
    EXPECT_TRUE(store->isOwn(store->messages().last()));

    // Confirmed by a message of the user: success at once, nothing sent.
    api.calls.clear();
    EXPECT_TRUE(await(store->sendText(u"bo-1"_s, u"c-1"_s, u"hello"_s)));
    EXPECT_TRUE(callsLike(u"send"_s).isEmpty());

    struct Refused {
        const char *name;
        QString conversation, text;
    } refused[] = {{"another conversation", u"bo-2"_s, u"hi"_s}, {"a blank text", u"bo-1"_s, u" \n "_s}};
    // The id c-2 is new here, so a refusal can only come from the conversation or the text, not
    // from the check for duplicates.
    for (const Refused &r : refused)
        EXPECT_FALSE(await(store->sendText(r.conversation, u"c-2"_s, r.text))) << r.name;
}

TEST_F(CompanionStoreTest, ARejectedEndpointIsRegisteredAgainOnce) {
    api.addMany(1);
    refresh();
    api.rejectedEndpoints = {u"ep-1"_s};
    EXPECT_TRUE(await(store->sendText(u"bo-1"_s, u"c-1"_s, u"hi"_s)));
    // The second try keeps the client id c-1 and changes only the endpoint, so both tries count as
    // the same send.
    EXPECT_EQ(callsLike(u"send"_s), (QStringList{u"send c-1 via ep-1"_s, u"send c-1 via ep-2"_s}));
    EXPECT_EQ(invalidated, 1);

    // Rejected again: once is all, and the send fails.
    api.rejectedEndpoints = {u"ep-2"_s, u"ep-3"_s};
    // invalidate always hands out ep-2, which is now rejected too, so the second try must fail
    // like the first.
    endpoint = u"ep-2"_s;
    api.calls.clear();
    EXPECT_FALSE(await(store->sendText(u"bo-1"_s, u"c-2"_s, u"again"_s)));
    EXPECT_EQ(callsLike(u"send"_s).size(), 2);
    // A failed send is not dropped: it stays in the list with its status.
    ASSERT_EQ(store->pending().size(), 1);
    EXPECT_EQ(store->pending().first().status, CompanionPendingStatus::Failed);
}

TEST_F(CompanionStoreTest, AnAnswerWithoutTheMessageStaysAcceptedUntilAPullBringsIt) {
    api.addMany(2);
    refresh();
    // The service accepts the send but leaves the message out of its answer, so the store cannot
    // complete the entry from the answer alone.
    api.sendAnswersMessage = false;
    api.hold = Deferred<>();
    auto send = store->sendText(u"bo-1"_s, u"c-9"_s, u"hey"_s);
    api.hold->resolve();
    api.hold.reset();
    // The send answers, then its refresh pulls the message forward.
    EXPECT_TRUE(await(std::move(send)));
    EXPECT_TRUE(store->pending().isEmpty());
    EXPECT_EQ(store->messages().last().clientMessageId, u"c-9"_s);
}

TEST_F(CompanionStoreTest, ClearingDropsWhatIsBelowAndKeepsSendsOnTheirWay) {
    api.addMany(80);
    refresh();
    api.hold = Deferred<>();
    auto sending = store->sendText(u"bo-1"_s, u"c-1"_s, u"still going"_s);
    api.hold->resolve();
    api.hold.reset();
    // Cleared on the service at 80 while the send is open: the page of the
    // next pass carries the mark.
    api.clearedBeforeSeq = 80;
    refresh();
    for (const auto &m : store->messages())
        EXPECT_GT(m.conversationSeq, 80);
    EXPECT_EQ(store->cleared(), 80);
    await(std::move(sending));

    // A later answer with a lower mark does not lower it.
    api.clearedBeforeSeq = 10;
    refresh();
    // The mark only rises: after 80, an answer with 10 leaves it at 80, or cleared messages could
    // come back.
    EXPECT_EQ(store->cleared(), 80);
}

TEST_F(CompanionStoreTest, ClearHistoryAppliesTheAnswersMark) {
    api.addMany(30);
    refresh();
    const int revision = store->historyClearRevision();
    EXPECT_TRUE(await(store->clearHistory(u"bo-1"_s)));
    EXPECT_TRUE(store->messages().isEmpty());
    // The mark comes from the answer and covers the top message, 30, which is why nothing remains
    // and nothing is unread.
    EXPECT_EQ(store->cleared(), 30);
    EXPECT_GT(store->historyClearRevision(), revision);
    EXPECT_EQ(store->unreadCount(), 0);
}

TEST_F(CompanionStoreTest, MuteTogglesAgainstTheReadVersion) {
    api.addMany(1);
    refresh();
    EXPECT_TRUE(await(store->toggleMute(u"bo-1"_s)));
    EXPECT_EQ(store->summary()->notificationLevel, u"NONE"_s);
    // The second toggle has to start from this version, the one the first left behind, and not
    // from the one the probe brought.
    EXPECT_EQ(store->summary()->settingsVersion, 2);
    EXPECT_TRUE(await(store->toggleMute(u"bo-1"_s)));
    EXPECT_EQ(store->summary()->notificationLevel, u"ALL"_s);
}

TEST_F(CompanionStoreTest, UnavailableAndFailedProbes) {
    struct Case {
        const char *name;
        std::function<void(FakeCompanionApi &)> arrange;
        CompanionStatus status;
        bool retryable;
    } cases[] = {
        {"403/404", [](FakeCompanionApi &a) { a.unavailable = true; }, CompanionStatus::Unavailable, false},
        {"network",
         [](FakeCompanionApi &a) { a.failConversation = [] { throw NetworkError(u"down"_s); }; },
         CompanionStatus::Error, true},
        {"a refusal",
         [](FakeCompanionApi &a) {
             a.failConversation = [] { throw ApiResponseError(4001, u"no"_s, {}, 200); };
         },
         CompanionStatus::Error, false},
    };
    for (const Case &c : cases) {
        // A service and a store of its own for each case, so that no status or summary carries
        // over from the case before.
        FakeCompanionApi fresh;
        c.arrange(fresh);
        CompanionEndpoints endpoints;
        endpoints.ensure = []() -> QCoro::Task<QString> { co_return u"ep"_s; };
        CompanionStore s({&fresh, &clock, endpoints});
        s.setAccount(u"u1"_s, u"https://api.test"_s);
        await(s.refresh());
        EXPECT_EQ(s.status(), c.status) << c.name;
        // Both kinds of failure end in the same status; only this flag tells a lost network, worth
        // another try, from a refusal.
        EXPECT_EQ(s.probeRetryable(), c.retryable) << c.name;
        EXPECT_FALSE(s.summary()) << c.name;
    }

    // A companion that goes away after it was there.
    api.addMany(3);
    refresh();
    ASSERT_EQ(store->status(), CompanionStatus::Ready);
    api.unavailable = true;
    refresh();
    EXPECT_EQ(store->status(), CompanionStatus::Unavailable);
    // Losing the companion also drops the messages already loaded, not just the status.
    EXPECT_TRUE(store->messages().isEmpty());
}

TEST_F(CompanionStoreTest, NothingOfALeftAccountIsApplied) {
    api.addMany(5);
    api.hold = Deferred<>();
    // Started but not awaited: the probe runs up to the hold, so the account can change while it
    // is open.
    auto probe = store->refresh();
    EXPECT_EQ(store->status(), CompanionStatus::Checking);
    store->setAccount(u"u2"_s, u"https://api.test"_s);
    api.hold->resolve();
    api.hold.reset();
    await(std::move(probe));
    // The answer arrived after the change and belongs to u1. Applying it would show one account's
    // conversation to another, so the store stays as setAccount left it.
    EXPECT_EQ(store->status(), CompanionStatus::Idle);
    EXPECT_FALSE(store->summary());
    EXPECT_TRUE(store->messages().isEmpty());
    EXPECT_EQ(store->cursor(), std::nullopt);

    // A send of the old account that answers late changes nothing either.
    refresh();
    api.hold = Deferred<>();
    auto send = store->sendText(u"bo-1"_s, u"c-1"_s, u"x"_s);
    store->setAccount(u"u3"_s, u"https://api.test"_s);
    api.hold->resolve();
    api.hold.reset();
    // False although the service did not refuse the send: its result no longer belongs to the
    // current account.
    EXPECT_FALSE(await(std::move(send)));
    EXPECT_TRUE(store->pending().isEmpty());
    EXPECT_FALSE(store->summary());
}

TEST_F(CompanionStoreTest, NewAgentMessagesAreOfferedAsNotificationCandidates) {
    api.addMany(3);
    refresh();
    api.add(api.agent, u"from the agent"_s);
    api.add(api.agent, u"not eligible"_s, false);
    api.add(api.owner, u"from me"_s);
    api.unread = 3;
    refresh(CompanionRefreshKind::Realtime);
    // Three messages arrived, but the ineligible one and the user's own are left out.
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates.first().text, u"from the agent"_s);
    EXPECT_TRUE(candidates.first().canNotify());

    // Asked again when shown: muted, or read meanwhile, it says no.
    api.level = u"NONE"_s;
    api.version = 5;
    // The recheck reads the store, not the service, so the muted level has to be pulled in before
    // the same candidate can answer differently.
    refresh();
    EXPECT_FALSE(candidates.first().canNotify());

    // A baseline refresh offers nothing.
    candidates.clear();
    api.add(api.agent, u"quiet"_s);
    refresh();
    EXPECT_TRUE(candidates.isEmpty());
}

} // namespace
