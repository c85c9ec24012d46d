/*
 * Checks the delayed, paged chat search and the splitting of text into highlighted parts. The
 * search tests move a manual clock past the typing delay, find the request in the fake service,
 * answer it and let the event loop deliver the result. Answers can be given in any order, which is
 * how a stale one is produced. The highlight cases are a plain table of inputs and expected
 * segments.
 */
#include "core/chat/chat_search.h"
#include "core/chat/highlight.h"

#include "core/time/manual_clock.h"
#include "timeline_test_support.h"

#include "../../support/await.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

using test::textRecord;

const QString kId = QStringLiteral("c-1");

// The second pass runs work that the first one queued, such as a resumed coroutine posting another
// event.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(ChatSearch, WaitsForTypingToStopUsesOnlyTheLatestAnswerAndFollowsTheCursor) {
    ManualClock clock;
    test::FakeTimelineService service;
    ChatSearch search(kId, service, clock);
    search.setKeyword(QStringLiteral("he"));
    // Short of the 300 ms delay, and the next keyword starts the wait again. "he" would have been
    // due at 300, yet at 499 nothing has been sent; at 500 the trimmed "hello" goes out.
    clock.advance(200);
    search.setKeyword(QStringLiteral("  hello "));
    clock.advance(299);
    EXPECT_TRUE(service.searches.empty());
    clock.advance(1);
    ASSERT_EQ(service.searches.size(), 1u);
    EXPECT_EQ(service.searches[0].keyword, QStringLiteral("hello"));
    EXPECT_FALSE(service.searches[0].beforeSeq);

    // A newer keyword while the first answer is on its way: the first is dropped.
    search.setKeyword(QStringLiteral("world"));
    clock.advance(300);
    ASSERT_EQ(service.searches.size(), 2u);
    // Answers the "hello" request after "world" has replaced it, so its record must not show up in
    // the results.
    service.searches[0].answer.resolve(ImMessagePageAnswer{{textRecord(kId, 9)}, std::nullopt, false});
    settle();
    EXPECT_TRUE(search.results().isEmpty());
    service.searches[1].answer.resolve(ImMessagePageAnswer{{textRecord(kId, 40)}, QStringLiteral("40"), true});
    settle();
    ASSERT_EQ(search.results().size(), 1);
    EXPECT_TRUE(search.hasMore());

    // Started but not awaited yet, because it can finish only after the test answers its request
    // below. The text cursor "40" from the last page becomes the number 40 in beforeSeq.
    auto more = search.loadMore();
    ASSERT_EQ(service.searches.size(), 3u);
    EXPECT_EQ(service.searches[2].beforeSeq, 40);
    service.searches[2].answer.resolve(ImMessagePageAnswer{{textRecord(kId, 12)}, std::nullopt, false});
    test::await(std::move(more));
    EXPECT_EQ(search.results().size(), 2);
    EXPECT_FALSE(search.hasMore());

    // Blank after trimming, so the results are cleared at once, without waiting for the clock.
    search.setKeyword(QStringLiteral("   "));
    EXPECT_TRUE(search.results().isEmpty());
    EXPECT_EQ(search.status(), ChatSearch::Status::Idle);
}

TEST(ChatSearch, ACapabilityRefusalStopsSearching) {
    ManualClock clock;
    test::FakeTimelineService service;
    ChatSearch search(kId, service, clock);
    search.setKeyword(QStringLiteral("x"));
    clock.advance(300);
    service.searches[0].answer.reject(test::denial(43101));
    settle();
    EXPECT_EQ(search.status(), ChatSearch::Status::Stopped);
    EXPECT_EQ(search.errorDetail(), QStringLiteral("43101 · no access"));
    // The full delay passes for the new keyword, but the count stays at one because the refusal is
    // final for this search object.
    search.setKeyword(QStringLiteral("y"));
    clock.advance(300);
    EXPECT_EQ(service.searches.size(), 1u);
}

TEST(HighlightSegments, MatchesTheKeywordAsTextWhateverItsCase) {
    struct Case {
        QString text, keyword;
        QList<TextSegment> expected;
    };
    // The keyword is trimmed and matched without regard to case, while the segments keep the
    // text's own spelling. "a.c" must not match "abc", so the dot is an ordinary character. An
    // empty keyword gives one unmarked segment.
    const Case cases[] = {
        {QStringLiteral("Hello hello"), QStringLiteral(" HELLO "),
         {{QStringLiteral("Hello"), true}, {QStringLiteral(" "), false}, {QStringLiteral("hello"), true}}},
        {QStringLiteral("abc a.c"), QStringLiteral("a.c"), {{QStringLiteral("abc "), false}, {QStringLiteral("a.c"), true}}},
        {QStringLiteral("(x)+"), QStringLiteral("(x)+"), {{QStringLiteral("(x)+"), true}}},
        {QStringLiteral("plain"), QStringLiteral(""), {{QStringLiteral("plain"), false}}},
        {QStringLiteral("no hit"), QStringLiteral("zz"), {{QStringLiteral("no hit"), false}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(highlightSegments(c.text, c.keyword), c.expected) << c.text.toStdString();
}

} // namespace
} // namespace plix
