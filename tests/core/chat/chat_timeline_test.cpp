/*
 * Exercises a chat timeline against a real conversation store, a fake service and a manual clock.
 * Opening a chat starts a page request; the test answers or fails it, settles the event loop and
 * then looks at the store, the phase and the next request. Outbox events are fed in directly to
 * trigger refetches. Since time moves only when a test advances it, delays such as back-off,
 * debounce and request spacing are checked to the millisecond or to the polling step.
 */
#include "core/chat/chat_timeline.h"

#include "core/chat/conversation_store.h"
#include "core/time/manual_clock.h"
#include "timeline_test_support.h"

#include "../../support/await.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

using test::FakeTimelineService;
using test::textRecord;
using test::textRecords;

const QString kId = QStringLiteral("c-1");

// The timeline holds pointers to the store, service and clock, so it is declared last and
// destroyed first. Tests change the listed flag or seed the store before calling open, because
// opening already sends requests.
struct Harness {
    ManualClock clock;
    ConversationStore store;
    FakeTimelineService service;
    bool listed = true;
    QStringList cleared;
    std::unique_ptr<ChatTimeline> timeline;

    // Builds a fresh timeline and runs it until it waits on the service, so the first page request
    // is there to inspect on return. The callbacks capture this harness, which therefore has to
    // stay in place.
    void open(const QString &id = kId) {
        timeline = std::make_unique<ChatTimeline>(
            id, ChatTimelineDeps{.store = &store,
                                 .service = &service,
                                 .clock = &clock,
                                 .realtimeReady = [] { return true; },
                                 .stillListed = [this](QString) -> QCoro::Task<bool> { co_return listed; },
                                 .clearNotifications = [this](const QString &c) { cleared << c; }});
        timeline->start();
        settle();
    }
    static void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
    // Settles after moving the clock so that coroutines woken by a timer have run before the next
    // check.
    void advance(qint64 ms) {
        clock.advance(ms);
        settle();
    }
};

TEST(ChatTimeline, ColdOpenMarksReadOnlyWhileShownAndOnlyWhenTheSequenceGrows) {
    Harness h;
    h.open();
    ASSERT_EQ(h.service.pages.size(), 1u);
    EXPECT_FALSE(h.service.pages.front().fetch.afterSeq);
    EXPECT_EQ(h.timeline->phase(), ChatPhase::Loading);
    h.service.answerPage(textRecords(kId, 1, 30), true);
    h.settle();
    EXPECT_EQ(h.timeline->phase(), ChatPhase::Ready);
    EXPECT_TRUE(h.timeline->hasMoreOlder());
    // Hidden window: nothing is marked read.
    EXPECT_TRUE(h.service.reads.isEmpty());

    // Showing the chat marks it read up to 30, the newest loaded sequence, and clears its
    // notifications.
    h.timeline->setReadingEnabled(true);
    h.settle();
    ASSERT_EQ(h.service.reads.size(), 1);
    EXPECT_EQ(h.service.reads[0].readSeq, 30);
    EXPECT_EQ(h.service.reads[0].participantId, QStringLiteral("p-me"));
    EXPECT_EQ(h.cleared, QStringList{kId});

    // Hidden again, a new message arrives: no read until shown, then one.
    h.timeline->setReadingEnabled(false);
    // The record is put in the store by hand, and the event then makes the timeline sync. That
    // sync is answered with an empty page, so 31 is still the newest sequence when the chat is
    // shown again.
    h.store.mergeRecord(textRecord(kId, 31));
    h.timeline->handleOutboxEvent({.conversationId = kId,
                                   .eventType = {ImOutboxEventType::MessageAccepted, QStringLiteral("MESSAGE_ACCEPTED"), true}});
    h.settle();
    ASSERT_FALSE(h.service.pages.empty());
    h.service.answerPage({});
    h.settle();
    EXPECT_EQ(h.service.reads.size(), 1);
    h.timeline->setReadingEnabled(true);
    h.settle();
    ASSERT_EQ(h.service.reads.size(), 2);
    EXPECT_EQ(h.service.reads[1].readSeq, 31);
    // Hiding and showing again with nothing newer than 31 must not send a third read.
    h.timeline->setReadingEnabled(false);
    h.timeline->setReadingEnabled(true);
    h.settle();
    EXPECT_EQ(h.service.reads.size(), 2);
}

TEST(ChatTimeline, WarmOpenSyncsForwardPageByPageFromTheSyncedSequence) {
    Harness h;
    h.store.seed(kId, textRecords(kId, 1, 50), false);
    h.open();
    EXPECT_EQ(h.timeline->phase(), ChatPhase::Ready);
    ASSERT_EQ(h.service.pages.size(), 1u);
    // Starts after the newest seeded message. The page 51 to 150 says more follow, so the next
    // request starts after 150; the page 151 to 160 says none do, which ends the sync with 160
    // messages.
    EXPECT_EQ(h.service.pages.front().fetch.afterSeq, 50);
    h.service.answerPage(textRecords(kId, 51, 150), true);
    h.settle();
    ASSERT_EQ(h.service.pages.size(), 1u);
    EXPECT_EQ(h.service.pages.front().fetch.afterSeq, 150);
    h.service.answerPage(textRecords(kId, 151, 160), false);
    h.settle();
    EXPECT_TRUE(h.service.pages.empty());
    EXPECT_EQ(h.store.syncedSeq(kId), 160);
    EXPECT_EQ(h.store.entry(kId)->cache.messages.size(), 160);
}

TEST(ChatTimeline, FailedSyncsBackOffAndStopAtTheDesktopCap) {
    Harness h;
    h.store.seed(kId, textRecords(kId, 1, 5), false);
    h.open();
    QList<qint64> gaps;
    qint64 last = h.clock.monotonicMs();
    // The first pass finds the request made by open, so it records no gap. Later passes step the
    // clock by 500 ms until a retry appears, and give up after 120 s without one, which is how the
    // end of the retries is noticed.
    for (int i = 0; i < 12; ++i) {
        while (h.service.pages.empty() && h.clock.monotonicMs() - last < 120'000)
            h.advance(500);
        if (h.service.pages.empty())
            break;
        if (i > 0)
            gaps << (h.clock.monotonicMs() - last);
        last = h.clock.monotonicMs();
        h.service.failPage(std::make_exception_ptr(std::runtime_error("down")));
        h.settle();
    }
    // The gap doubles from 1 s to 16 s, and the next step would be 32 s but is held at 30 s. Nine
    // gaps mean ten requests in total; the loop has room for more, so an eleventh would show up
    // here.
    EXPECT_EQ(gaps, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}));
}

TEST(ChatTimeline, LateAnswersForAnOlderPositionOrGenerationChangeNothing) {
    Harness h;
    h.store.seed(kId, textRecords(kId, 900, 1000), true);
    h.open();
    h.service.answerPage({});
    h.settle();

    // An older page asked for, then the user jumps away before it arrives.
    auto older = h.timeline->loadOlder();
    ASSERT_EQ(h.service.pages.size(), 1u);
    EXPECT_EQ(h.service.pages.front().fetch.beforeSeq, 900);
    // Moves the reading position on while the older page is still out. The 100 records that arrive
    // next belong to the old position, so the cache keeps its 101 messages, 900 to 1000.
    h.store.advanceReadingIntent(kId);
    h.service.answerPage(textRecords(kId, 800, 899), true);
    test::await(std::move(older));
    EXPECT_EQ(h.store.entry(kId)->cache.messages.size(), 101);

    // A cold pull whose conversation was cleared meanwhile.
    h.timeline->reload();
    h.settle();
    ASSERT_EQ(h.service.pages.size(), 1u);
    // Clearing during the pull makes the coming answer out of date. Storing it would bring back
    // messages of a conversation that was just emptied.
    h.store.clearConversation(kId);
    h.service.answerPage(textRecords(kId, 1, 100));
    h.settle();
    EXPECT_TRUE(h.store.entry(kId)->cache.messages.isEmpty());
}

TEST(ChatTimeline, JumpsLandOnTheMessageOrTheNearestHigherOne) {
    Harness h;
    h.store.seed(kId, textRecords(kId, 900, 1000), true);
    h.open();
    h.service.answerPage({});
    h.settle();

    // 950 lies within the cached 900 to 1000, so the jump is settled locally and sends no request.
    const JumpResult local = test::await(h.timeline->jumpToSeq(950));
    EXPECT_EQ(local, (JumpResult{JumpOutcome::Local, 950}));
    EXPECT_TRUE(h.service.arounds.empty());

    auto far = h.timeline->jumpToSeq(500);
    ASSERT_EQ(h.service.arounds.size(), 1u);
    EXPECT_EQ(h.service.arounds.front().seq, 500);
    EXPECT_EQ(h.service.arounds.front().limit, 20);
    // 500 itself is left out of the answer, so the jump lands on 501, the nearest higher sequence.
    // The 20 records on either side make the 40 messages shown in the detached window.
    QList<ImMessage> around = textRecords(kId, 480, 499) + textRecords(kId, 501, 520);
    h.service.arounds.front().answer.resolve(ImMessageAroundAnswer{around, true, true});
    EXPECT_EQ(test::await(std::move(far)), (JumpResult{JumpOutcome::Detached, 501}));
    EXPECT_TRUE(h.timeline->isDetached());
    EXPECT_EQ(h.store.shownMessages(kId)->size(), 40);

    // Newer pages of the jump window until it meets the latest messages.
    auto newer = h.timeline->loadNewer();
    ASSERT_EQ(h.service.pages.size(), 1u);
    EXPECT_EQ(h.service.pages.front().fetch.afterSeq, 520);
    EXPECT_EQ(h.service.pages.front().fetch.limit, 30);
    h.service.answerPage(textRecords(kId, 521, 530), false);
    test::await(std::move(newer));
    EXPECT_TRUE(h.timeline->isDetached());
    // Reaching the end of the newer pages does not merge at once; the window stays detached until
    // this delay has passed. Then its 40 messages and the 10 just loaded join the 101 cached ones.
    h.advance(ChatTimeline::kMergeSettleMs);
    EXPECT_FALSE(h.timeline->isDetached());
    EXPECT_EQ(h.store.entry(kId)->cache.messages.size(), 101 + 50);

    // Nothing comes back around 10, neither the message nor a higher one, so there is no place to
    // land and the outcome is Missing.
    auto gone = h.timeline->jumpToSeq(10);
    h.service.arounds.back().answer.resolve(ImMessageAroundAnswer{{}, false, false});
    EXPECT_EQ(test::await(std::move(gone)).outcome, JumpOutcome::Missing);
}

TEST(ChatTimeline, RevokedAccessEndsTheChatAndDropsItsMessages) {
    // The same denial is given in both runs, and the listing check decides what it means. If the
    // conversation is no longer listed, the chat ends and its cache is dropped; if it is, the chat
    // shows an error and keeps its messages.
    for (const bool stillListed : {false, true}) {
        SCOPED_TRACE(stillListed);
        Harness h;
        h.listed = stillListed;
        h.store.seed(kId, textRecords(kId, 1, 5), false);
        h.open();
        h.service.failPage(test::denial());
        h.settle();
        EXPECT_EQ(h.timeline->phase(), stillListed ? ChatPhase::Error : ChatPhase::Terminal);
        EXPECT_EQ(h.store.isCached(kId), stillListed);
    }
}

TEST(ChatTimeline, AMediaChangeNoticeRefetchesPendingImagesAfterTheDebounce) {
    Harness h;
    ImMessage image = textRecord(kId, 2);
    image.messageType = QStringLiteral("IMAGE");
    image.payloadImage = ImImage{.mediaId = QStringLiteral("media-1"), .state = ImageState::Pending, .mediaRevision = 0};
    h.store.seed(kId, {textRecord(kId, 1), image}, false);
    h.open();
    h.service.answerPage({});
    // Set before the notices are handled, so the answer is ready when the debounce fires. Its
    // revision 1 is newer than the cached 0 and matches the one in the notice.
    h.service.mediaAnswer = {{image.messageId,
                              ImImage{.mediaId = QStringLiteral("media-1"), .state = ImageState::Ready,
                                      .mediaRevision = 1, .url = QStringLiteral("http://127.0.0.1/i.png")}}};
    ImOutboxEvent notice{.conversationId = kId,
                         .eventType = {ImOutboxEventType::MessageEdited, QStringLiteral("MESSAGE_EDITED"), true},
                         .payload = QJsonObject{{QStringLiteral("messageId"), image.messageId},
                                                {QStringLiteral("mediaChanged"),
                                                 QJsonObject{{QStringLiteral("mediaId"), QStringLiteral("media-1")},
                                                             {QStringLiteral("mediaRevision"), 1}}}}};
    // Two equal notices within the debounce must lead to one media request that names the message
    // once.
    h.timeline->handleOutboxEvent(notice);
    h.timeline->handleOutboxEvent(notice);
    h.advance(ChatTimeline::kMediaDebounceMs - 1);
    EXPECT_TRUE(h.service.mediaCalls.empty());
    h.advance(1);
    ASSERT_EQ(h.service.mediaCalls.size(), 1u);
    EXPECT_EQ(h.service.mediaCalls.front(), QStringList{image.messageId});
    // The image is refreshed through the media request alone, with no page sync alongside it.
    EXPECT_TRUE(h.service.pages.empty());
    const ImMessage *shown = h.store.entry(kId)->cache.find(image.messageId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->payloadImage->state, ImageState::Ready);
}

} // namespace
} // namespace plix

namespace plix {
namespace {

// Announces version 2 of a message without including the new text, so the timeline has to fetch
// it. The message id comes from textRecord, which makes it match the seeded record of the same
// sequence.
ImOutboxEvent editNotice(qint64 seq) {
    return {.conversationId = kId,
            .eventType = {ImOutboxEventType::MessageEdited, QStringLiteral("MESSAGE_EDITED"), true},
            .payload = QJsonObject{{QStringLiteral("messageId"), textRecord(kId, seq).messageId},
                                   {QStringLiteral("conversationSeq"), seq},
                                   {QStringLiteral("currentVersion"), 2}}};
}

TEST(ChatTimeline, AnEditWithoutItsRecordReadsTheCachedMessageAgainAndOnlyThat) {
    Harness h;
    h.store.seed(kId, test::textRecords(kId, 1, 10), false);
    h.open();
    h.service.answerPage({});
    h.settle();

    h.timeline->handleOutboxEvent(editNotice(50)); // not cached: no request
    h.settle();
    EXPECT_TRUE(h.service.arounds.empty());

    h.timeline->handleOutboxEvent(editNotice(4));
    h.settle();
    ASSERT_EQ(h.service.arounds.size(), 1u);
    EXPECT_EQ(h.service.arounds.front().seq, 4);
    // A limit of 0 asks for the message itself with no neighbours.
    EXPECT_EQ(h.service.arounds.front().limit, 0);
    ImMessage edited = textRecord(kId, 4, QStringLiteral("p-them"), QStringLiteral("fixed typo"));
    edited.currentVersion = 2;
    edited.displayStatus = DisplayStatus::Edited;
    h.service.arounds.front().answer.resolve(ImMessageAroundAnswer{{edited}, true, true});
    h.settle();
    EXPECT_EQ(h.store.entry(kId)->cache.find(edited.messageId)->displayTextPreview, QStringLiteral("fixed typo"));
}

TEST(ChatTimeline, TheFiftyFirstPendingRefetchTurnsIntoAColdPull) {
    Harness h;
    h.store.seed(kId, test::textRecords(kId, 1, 60), false);
    h.open();
    h.service.answerPage({});
    h.settle();
    // Each of these edits is for a cached message, and none of the refetches is answered, so they
    // pile up to exactly the limit without forcing a cold pull.
    for (qint64 seq = 1; seq <= ChatTimeline::kMaxPendingRefetches; ++seq)
        h.timeline->handleOutboxEvent(editNotice(seq));
    h.settle();
    EXPECT_FALSE(h.store.needsColdPull(kId));
    h.timeline->handleOutboxEvent(editNotice(51));
    // 51 is cached as well, so it counts as one refetch too many. The flag is checked without
    // settling, as it has to be set while the event is handled.
    EXPECT_TRUE(h.store.needsColdPull(kId));
}

// A burst of member events during a participants request costs one more
// request, started 5 s after the previous one started, and none once closed.
TEST(ChatTimeline, MemberEventsDuringAParticipantsRequestAskOnceMoreFiveSecondsAfterItsStart) {
    Harness h;
    // Has to be set before open, because opening sends the first participants request, which must
    // stay unanswered while the events arrive.
    h.service.holdParticipants = true;
    h.store.seed(kId, test::textRecords(kId, 1, 5), false);
    h.open();
    ASSERT_EQ(h.service.participantCalls, 1);
    const ImOutboxEvent joined{.conversationId = kId,
                               .eventType = {ImOutboxEventType::ParticipantAdded, QStringLiteral("PARTICIPANT_ADDED"), true}};
    h.timeline->handleOutboxEvent(joined);
    h.timeline->handleOutboxEvent(joined);
    h.settle();
    EXPECT_EQ(h.service.participantCalls, 1) << "one request at a time";

    h.advance(1000);
    h.service.answerParticipants();
    h.settle();
    EXPECT_TRUE(h.store.participants(kId)) << "the answer is stored";
    // The first request started at 0 and was answered at 1000, so the clock now reads 4999. The
    // spacing runs from the start of the request, not from its answer, and the follow-up is due at
    // 5000.
    h.advance(3999);
    EXPECT_EQ(h.service.participantCalls, 1) << "not sooner than 5 s after the first started";
    // Arrives while a follow-up is already waiting, so it neither adds a request nor pushes the
    // due time back.
    h.timeline->handleOutboxEvent(joined);
    h.advance(1);
    EXPECT_EQ(h.service.participantCalls, 2) << "a call while one waits joins it";

    // Answered late, the next one may start at once.
    h.timeline->handleOutboxEvent(joined);
    // The second request started at 5000 and is answered at 12000, past the earliest next start at
    // 10000, so the third goes out as soon as the answer is handled.
    h.advance(7000);
    h.service.answerParticipants();
    h.settle();
    EXPECT_EQ(h.service.participantCalls, 3);

    // Closed while a follow-up waits: it never starts.
    h.timeline->handleOutboxEvent(joined);
    h.advance(100);
    h.service.answerParticipants();
    h.settle();
    // The third request started at 12000, so its follow-up would be due at 17000. Destroying the
    // timeline at 12100 has to cancel that timer; the clock then runs well past the due time to
    // show that no fourth call is made.
    h.timeline.reset();
    h.advance(10'000);
    EXPECT_EQ(h.service.participantCalls, 3);
}

} // namespace
} // namespace plix
