/*
 * Works out marks, cursors and delays from plain values, without state or side effects, for the
 * store to use during its passes.
 */
#include "core/companion/companion_rules.h"

#include "core/env/api_response.h"

#include <algorithm>

namespace plix::companion {

qint64 readHorizon(qint64 read, qint64 cleared, std::optional<qint64> cursor, bool focused) {
    // Read 10, cleared 4 and cursor 15 give 15 when focused and 10 when not.
    qint64 horizon = std::max(read, cleared);
    if (focused && cursor)
        horizon = std::max(horizon, *cursor);
    return horizon;
}

qint64 unreadCount(std::optional<qint64> highWatermark, std::optional<qint64> cursor, qint64 horizon,
                   qint64 serviceCount) {
    const std::optional<qint64> top = highWatermark ? highWatermark : cursor;
    if (top && *top <= horizon)
        return 0;
    return serviceCount;
}

std::optional<qint64> firstNextBeforeSeq(const CompanionPage &page, std::optional<qint64> lowestLoaded,
                                         qint64 cleared) {
    std::optional<qint64> next = page.nextBeforeSeq;
    if (!next && page.hasMore)
        next = lowestLoaded;
    // A mark equal to the cleared one ends history, as everything at or below it is gone.
    if (next && *next > cleared)
        return next;
    return std::nullopt;
}

std::optional<qint64> olderNextBeforeSeq(const CompanionPage &page, std::optional<qint64> lowestLoaded,
                                         qint64 cleared, qint64 previous) {
    qint64 next = 0;
    if (page.nextBeforeSeq)
        next = *page.nextBeforeSeq;
    else if (page.hasMore && lowestLoaded)
        next = *lowestLoaded;
    // The mark has to fall for loading to go on: with previous 40, a page that yields 40 again
    // stops, while 12 continues if cleared is below 12. The 0 for "no mark" fails the first test,
    // since cleared starts at 0 and only rises.
    if (next > cleared && next < previous)
        return next;
    return std::nullopt;
}

ForwardStep forwardStep(qint64 start, const CompanionPage &page, std::optional<qint64> highWatermark) {
    qint64 cursor = std::max(start, page.nextAfterSeq.value_or(start));
    for (const auto &item : page.items)
        cursor = std::max(cursor, item.conversationSeq);
    // The last page moves the cursor up to the watermark: start 100, items up to 110 and watermark
    // 112 give 112.
    if (!page.hasMore)
        cursor = std::max({cursor, page.highWatermark.value_or(0), highWatermark.value_or(0)});
    // A page that did not move the cursor also ends the pull, or the same request would repeat.
    const bool stop = !page.hasMore || cursor <= start || (!page.hasMore && !page.nextAfterSeq);
    return {cursor, stop};
}

qint64 retryDelayMs(int retries) {
    // Doubling ends at the cap, so a large count cannot overflow: 3 retries give 240,000 ms, 4
    // reach 480,000 and are cut to 300,000.
    qint64 delay = kRetryBaseMs;
    for (int i = 0; i < retries && delay < kRetryMaxMs; ++i)
        delay *= 2;
    return std::min(delay, kRetryMaxMs);
}

bool isRetryableProbeFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        // A code of 503 under HTTP 200 counts as 503; under another HTTP status, that status
        // decides.
        const double code = (!e.httpStatus() || *e.httpStatus() == 200) ? e.code() : double(*e.httpStatus());
        return code >= 500 && code < 600;
    } catch (const BigOctopusUnavailableError &) {
        return false;
    } catch (...) {
        return true;
    }
}

} // namespace plix::companion
