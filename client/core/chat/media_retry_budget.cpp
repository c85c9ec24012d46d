/*
 * Checks each retry against three limits: a sliding window per image revision, another across all
 * images, and a count per opening that time does not restore, only resetOpening. A refused attempt
 * is not recorded.
 */
#include "core/chat/media_retry_budget.h"

#include "core/time/clock.h"

namespace plix {

qsizetype MediaRetryBudget::inWindow(QList<qint64> &times, qint64 now) const {
    // A time exactly kWindowMs old no longer counts: one taken at 0 is gone at 30000.
    times.removeIf([now](qint64 at) { return now - at >= kWindowMs; });
    return times.size();
}

bool MediaRetryBudget::take(const QString &conversationId, const QString &mediaId, qint64 revision) {
    if (isExhausted(conversationId, mediaId))
        return false;
    const qint64 now = clock_.monotonicMs();
    const QString key = conversationId + u'\n' + mediaId + u'\n' + QString::number(revision);
    QList<qint64> &revisionTimes = revisionTimes_[key];
    if (inWindow(revisionTimes, now) >= kPerRevision || inWindow(batchTimes_, now) >= kBatches) {
        // The lookup above created the key, so an empty list is removed again.
        if (revisionTimes.isEmpty())
            revisionTimes_.remove(key);
        return false;
    }
    revisionTimes << now;
    batchTimes_ << now;
    ++openingCounts_[conversationId][mediaId];
    return true;
}

bool MediaRetryBudget::isExhausted(const QString &conversationId, const QString &mediaId) const {
    return openingCounts_.value(conversationId).value(mediaId) >= kPerOpening;
}

void MediaRetryBudget::resetOpening(const QString &conversationId) {
    openingCounts_.remove(conversationId);
}

} // namespace plix
