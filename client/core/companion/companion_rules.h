#pragma once

// The companion's pure rules: unread counts against the watermarks, page
// cursors, the retry back-off and which failures are worth retrying.

#include "core/companion/companion_records.h"

#include <exception>
#include <optional>

namespace plix::companion {

inline constexpr int kPageLimit = 50;
inline constexpr int kMaxForwardPages = 20;
inline constexpr qint64 kPeriodicRefreshMs = 30'000;
inline constexpr qint64 kRetryBaseMs = 30'000;
inline constexpr qint64 kRetryMaxMs = 300'000;
inline constexpr int kMaxRetries = 6;
inline constexpr qint64 kLookingAfterSendMs = 90'000;

// What the user has seen: the read and cleared marks, and while the screen is
// focused everything pulled.
qint64 readHorizon(qint64 read, qint64 cleared, std::optional<qint64> cursor, bool focused);

// 0 when the top of the conversation (the high watermark, else the cursor) is
// at or below the horizon; otherwise the service's count.
qint64 unreadCount(std::optional<qint64> highWatermark, std::optional<qint64> cursor, qint64 horizon,
                   qint64 serviceCount);

// Where older history continues after the first page: the page's own mark,
// else its lowest message when it has more; only above the cleared mark.
std::optional<qint64> firstNextBeforeSeq(const CompanionPage &page, std::optional<qint64> lowestLoaded,
                                         qint64 cleared);

// The same after an older page; 0 when nothing older is left. Kept only when
// above the cleared mark and below the previous mark.
std::optional<qint64> olderNextBeforeSeq(const CompanionPage &page, std::optional<qint64> lowestLoaded,
                                         qint64 cleared, qint64 previous);

struct ForwardStep {
    qint64 cursor = 0;
    bool stop = false;
};
// One forward page pulled from `start`.
ForwardStep forwardStep(qint64 start, const CompanionPage &page, std::optional<qint64> highWatermark);

// min(30 s × 2^retries, 300 s).
qint64 retryDelayMs(int retries);

// A failed probe is retried only when the conversation request did not answer
// and the failure has no code or a 5xx one (the envelope code of an answer
// with HTTP 200, else the HTTP status).
bool isRetryableProbeFailure(const std::exception_ptr &error);

} // namespace plix::companion
