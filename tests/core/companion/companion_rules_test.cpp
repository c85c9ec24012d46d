/*
 * Pins down the companion's pure rules with tables of cases: how many messages are unread, where
 * older history continues, how far a forward pull moves and when it stops, and when a failed probe
 * is retried. No store, clock or transport is involved; every case passes plain values in and
 * compares the result. The numbers are sequence numbers of messages, except in the retry test,
 * where they are milliseconds and error codes.
 */
#include "core/companion/companion_rules.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/http/http_transport.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::companion;
using namespace Qt::StringLiterals;

namespace {

// Both ends are included and the items ascend, so pageOf(51, 100, true) holds 50 messages. The
// page's own marks stay unset; cases that need them add them afterwards.
CompanionPage pageOf(qint64 from, qint64 to, bool hasMore) {
    CompanionPage page;
    for (qint64 seq = from; seq <= to; ++seq)
        page.items.append(CompanionMessage{.messageId = u"m"_s + QString::number(seq), .conversationSeq = seq});
    page.hasMore = hasMore;
    return page;
}

TEST(CompanionRules, UnreadFollowsTheTopAgainstTheHorizon) {
    struct Case {
        const char *name;
        std::optional<qint64> highWatermark, cursor;
        qint64 read, cleared;
        bool focused;
        qint64 serviceCount, expected;
    } cases[] = {
        {"top equals the read mark", 40, 40, 40, 0, false, 3, 0},
        {"top above the read mark", 41, 40, 40, 0, false, 3, 3},
        {"cleared covers the top", 50, 50, 10, 50, false, 7, 0},
        {"focused: the cursor counts as read", 60, 60, 10, 0, true, 5, 0},
        {"focused, cursor still below the top", 61, 60, 10, 0, true, 5, 5},
        {"not focused: the cursor does not count", 60, 60, 10, 0, false, 5, 5},
        {"no high watermark: the cursor is the top", std::nullopt, 30, 30, 0, false, 2, 0},
        {"nothing known: the service's count", std::nullopt, std::nullopt, 0, 0, false, 4, 4},
    };
    for (const Case &c : cases) {
        // Two steps: the horizon is what counts as read, then the top is held against it. With
        // read 10 and cleared 50, a top of 50 is not above the horizon and gives 0 although the
        // service says 7. With top 41 over read 40 the result is the service's 3, not the
        // difference of 1.
        const qint64 horizon = readHorizon(c.read, c.cleared, c.cursor, c.focused);
        EXPECT_EQ(unreadCount(c.highWatermark, c.cursor, horizon, c.serviceCount), c.expected) << c.name;
    }
}

TEST(CompanionRules, PageCursors) {
    CompanionPage named = pageOf(51, 100, true);
    // Below the lowest loaded message, 51, so the case can tell the page's mark from the fallback.
    named.nextBeforeSeq = 45;
    struct Case {
        const char *name;
        CompanionPage page;
        qint64 cleared;
        std::optional<qint64> expected;
    } first[] = {
        {"more without a mark: the lowest loaded", pageOf(51, 100, true), 0, 51},
        {"the page's own mark wins", named, 0, 45},
        {"nothing more", pageOf(1, 20, false), 0, std::nullopt},
        {"at or below the cleared mark", pageOf(51, 100, true), 51, std::nullopt},
    };
    for (const Case &c : first) {
        // The first item is the lowest only because pageOf appends in ascending order.
        const auto lowest = c.page.items.isEmpty() ? std::nullopt : std::optional(c.page.items.first().conversationSeq);
        EXPECT_EQ(firstNextBeforeSeq(c.page, lowest, c.cleared), c.expected) << c.name;
    }

    struct Older {
        const char *name;
        CompanionPage page;
        // The mark the last page was loaded with. The next one must be lower, or loading would go
        // round in circles: a page naming 60 after 51 ends the history.
        qint64 cleared, previous;
        std::optional<qint64> expected;
    } older[] = {
        {"more: the lowest loaded", pageOf(1, 50, true), 0, 51, 1},
        {"done: nothing older", pageOf(1, 20, false), 0, 21, std::nullopt},
        {"must move down", [] { auto p = pageOf(1, 50, true); p.nextBeforeSeq = 60; return p; }(), 0, 51,
         std::nullopt},
        {"not into the cleared part", pageOf(11, 60, true), 20, 61, std::nullopt},
    };
    for (const Older &c : older) {
        const auto lowest = c.page.items.isEmpty() ? std::nullopt : std::optional(c.page.items.first().conversationSeq);
        EXPECT_EQ(olderNextBeforeSeq(c.page, lowest, c.cleared, c.previous), c.expected) << c.name;
    }
}

TEST(CompanionRules, ForwardSteps) {
    CompanionPage empty;
    CompanionPage named;
    named.nextAfterSeq = 70;
    named.hasMore = true;
    CompanionPage finalPage = pageOf(11, 20, false);
    // Above the page's last message, 20, so the result 25 shows that the cursor follows the page's
    // top and not its items.
    finalPage.highWatermark = 25;
    struct Case {
        const char *name;
        qint64 start;
        CompanionPage page;
        std::optional<qint64> highWatermark;
        qint64 cursor;
        bool stop;
    } cases[] = {
        {"a full page with more goes on", 10, pageOf(11, 60, true), 100, 60, false},
        {"the last page raises to its top", 10, finalPage, std::nullopt, 25, true},
        {"the last page without a top of its own takes the known one", 10, pageOf(11, 20, false), 30, 30, true},
        {"more but no progress stops", 10, [] { CompanionPage p; p.hasMore = true; return p; }(), 100, 10, true},
        {"an empty last page stops", 10, empty, std::nullopt, 10, true},
        {"only a next mark still moves", 10, named, 100, 70, false},
    };
    for (const Case &c : cases) {
        // Starting from 10, a page up to 60 with more behind it moves the cursor to 60 and goes
        // on. A page that claims more but has neither items nor a next mark leaves it at 10 and
        // must stop, or the pull would never end.
        const ForwardStep step = forwardStep(c.start, c.page, c.highWatermark);
        EXPECT_EQ(step.cursor, c.cursor) << c.name;
        EXPECT_EQ(step.stop, c.stop) << c.name;
    }
}

TEST(CompanionRules, RetryBackOffAndWhatIsRetried) {
    // Starts at 30 seconds and doubles; the fifth value would be 480 seconds and is capped at 300.
    // The argument is the number of retries already made, so the first delay belongs to 0.
    const qint64 delays[] = {30'000, 60'000, 120'000, 240'000, 300'000, 300'000, 300'000};
    for (int retries = 0; retries < 7; ++retries)
        EXPECT_EQ(retryDelayMs(retries), delays[retries]) << retries;

    struct Case {
        const char *name;
        // Held as exception_ptr so that errors of different types fit one table and keep their
        // type for the rule to look at.
        std::exception_ptr error;
        bool retryable;
    } cases[] = {
        {"network", std::make_exception_ptr(NetworkError(u"down"_s)), true},
        {"time-out", std::make_exception_ptr(TimeoutError()), true},
        {"HTTP 503", std::make_exception_ptr(ApiResponseError(1, u"x"_s, {}, 503)), true},
        {"HTTP 400", std::make_exception_ptr(ApiResponseError(1, u"x"_s, {}, 400)), false},
        {"envelope 500 under HTTP 200", std::make_exception_ptr(ApiResponseError(500, u"x"_s, {}, 200)), true},
        {"envelope 4001 under HTTP 200", std::make_exception_ptr(ApiResponseError(4001, u"x"_s, {}, 200)), false},
        {"unavailable", std::make_exception_ptr(BigOctopusUnavailableError()), false},
    };
    // For an ApiResponseError both numbers matter: the first is the envelope's code, the last the
    // HTTP status. Code 1 under 503 is retried because of the status, code 500 under 200 because
    // of the code, and 4001 under 200 not at all.
    for (const Case &c : cases)
        EXPECT_EQ(isRetryableProbeFailure(c.error), c.retryable) << c.name;
}

} // namespace
