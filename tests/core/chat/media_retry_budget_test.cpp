/*
 * Checks the limits MediaRetryBudget sets on retrying images, first alone and then through
 * ChatTimeline. A try has to fit three counts at once: per image revision and over all images
 * within a sliding window, and per image for one opening of a conversation. ManualClock moves the
 * windows without waiting, so each test can let some counts lapse and watch the one that is left.
 */
#include "core/chat/media_retry_budget.h"

#include "core/chat/chat_timeline.h"
#include "core/chat/conversation_store.h"
#include "core/time/manual_clock.h"
#include "timeline_test_support.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

using Budget = MediaRetryBudget;
const QString kChat = QStringLiteral("c-1");

// The window is measured to the millisecond: tries made at 0 still block at kWindowMs - 1 and no
// longer do at kWindowMs.
TEST(MediaRetryBudget, TwoTriesPerRevisionInThirtySecondsAndANewRevisionHasItsOwn) {
    ManualClock clock;
    Budget budget(clock);
    const QString media = QStringLiteral("media-1");
    EXPECT_TRUE(budget.take(kChat, media, 1));
    EXPECT_TRUE(budget.take(kChat, media, 1));
    EXPECT_FALSE(budget.take(kChat, media, 1));
    EXPECT_TRUE(budget.take(kChat, media, 2)) << "a new revision is a new picture";
    clock.advance(Budget::kWindowMs - 1);
    EXPECT_FALSE(budget.take(kChat, media, 1));
    clock.advance(1);
    EXPECT_TRUE(budget.take(kChat, media, 1)) << "the window moved on";
    // Four tries have succeeded by now, two at the start, one for revision 2 and one after the
    // window, which is still below the limit for one opening.
    EXPECT_FALSE(budget.isExhausted(kChat, media));
}

TEST(MediaRetryBudget, SixTriesPerImageAndOpeningUntilTheConversationOpensAgain) {
    ManualClock clock;
    Budget budget(clock);
    const QString media = QStringLiteral("media-1");
    int taken = 0;
    // The per-revision and overall windows are waited out each time: only the opening's count holds.
    for (int attempt = 0; attempt < 10; ++attempt) {
        taken += budget.take(kChat, media, 1) ? 1 : 0;
        clock.advance(Budget::kWindowMs);
    }
    EXPECT_EQ(taken, Budget::kPerOpening);
    EXPECT_TRUE(budget.isExhausted(kChat, media));
    EXPECT_FALSE(budget.isExhausted(QStringLiteral("c-2"), media)) << "counted per conversation";
    budget.resetOpening(QStringLiteral("c-2"));
    EXPECT_TRUE(budget.isExhausted(kChat, media)) << "another conversation's opening changes nothing";
    budget.resetOpening(kChat);
    EXPECT_FALSE(budget.isExhausted(kChat, media));
    EXPECT_TRUE(budget.take(kChat, media, 1));
}

TEST(MediaRetryBudget, FourRetriesInThirtySecondsOverAllImages) {
    ManualClock clock;
    Budget budget(clock);
    // Each image is new, so its own limits are not reached and the refusal that follows can come
    // from the shared count alone. It hits another conversation too, as that count covers them
    // all.
    for (int i = 0; i < Budget::kBatches; ++i)
        EXPECT_TRUE(budget.take(kChat, QStringLiteral("media-%1").arg(i), 1));
    EXPECT_FALSE(budget.take(QStringLiteral("c-2"), QStringLiteral("other"), 1));
    clock.advance(Budget::kWindowMs);
    EXPECT_TRUE(budget.take(QStringLiteral("c-2"), QStringLiteral("other"), 1));
    EXPECT_FALSE(budget.isExhausted(QStringLiteral("c-2"), QStringLiteral("other"))) << "a refused try counts nowhere";
}

// Starts from a text record and turns it into an image whose media id follows the sequence: 2
// gives media-2.
ImMessage imageRecord(qint64 seq, ImageState state) {
    ImMessage image = test::textRecord(kChat, seq);
    image.messageType = QStringLiteral("IMAGE");
    image.payloadImage = ImImage{.mediaId = QStringLiteral("media-%1").arg(seq),
                                 .state = state,
                                 .mediaRevision = 1,
                                 .url = QStringLiteral("http://127.0.0.1/i.png")};
    return image;
}

TEST(ChatTimelineMediaRetry, OnlyReadyManagedImagesAreAskedForAgainAndEachOpeningStartsAfresh) {
    ManualClock clock;
    ConversationStore store;
    test::FakeTimelineService service;
    Budget budget(clock);
    const ImMessage ready = imageRecord(2, ImageState::Ready);
    const ImMessage pending = imageRecord(3, ImageState::Pending);
    store.seed(kChat, {test::textRecord(kChat, 1), ready, pending}, false);
    // Opens a timeline over the same store, service and budget each time, so what one opening used
    // up is still there when the next begins. Those objects are declared earlier and so outlive
    // the timeline that points to them.
    const auto open = [&] {
        auto timeline = std::make_unique<ChatTimeline>(
            kChat, ChatTimelineDeps{.store = &store, .service = &service, .clock = &clock,
                                    .realtimeReady = [] { return true; }, .mediaRetries = &budget});
        timeline->start();
        QCoreApplication::processEvents();
        return timeline;
    };
    auto timeline = open();
    // Drops whatever opening the timeline asked for, so that the calls counted below are retries.
    service.mediaCalls.clear();
    EXPECT_FALSE(timeline->retryMessageMedia(test::textRecord(kChat, 1).messageId)) << "not an image";
    EXPECT_FALSE(timeline->retryMessageMedia(pending.messageId)) << "still processing: nothing to retry";
    EXPECT_FALSE(timeline->retryMessageMedia(QStringLiteral("unknown")));
    EXPECT_TRUE(service.mediaCalls.empty());

    int requests = 0;
    // Eight attempts, each a full window apart, leave the count per opening as the limit. The
    // events are processed in between so that each request is done before the next attempt.
    for (int attempt = 0; attempt < 8; ++attempt) {
        requests += timeline->retryMessageMedia(ready.messageId) ? 1 : 0;
        clock.advance(Budget::kWindowMs);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(requests, Budget::kPerOpening);
    ASSERT_EQ(service.mediaCalls.size(), size_t(Budget::kPerOpening));
    EXPECT_EQ(service.mediaCalls.front(), QStringList{ready.messageId});
    EXPECT_TRUE(timeline->isMessageMediaRetryExhausted(*ready.payloadImage->mediaId));

    // The old timeline has to go first: assigning open() directly would build and start the new
    // one while the old one still existed.
    timeline.reset();
    timeline = open();
    EXPECT_FALSE(timeline->isMessageMediaRetryExhausted(*ready.payloadImage->mediaId));
    EXPECT_TRUE(timeline->retryMessageMedia(ready.messageId));
}

} // namespace
} // namespace plix
