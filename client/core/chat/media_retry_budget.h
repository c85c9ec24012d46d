#pragma once

// How often the user may ask again for a managed image that is ready but did
// not display: a broken picture must not turn a tapping user into a flood of
// media requests.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

namespace plix {

class Clock;

class MediaRetryBudget {
public:
    static constexpr qint64 kWindowMs = 30'000;
    static constexpr int kPerRevision = 2; // per image revision and window
    static constexpr int kPerOpening = 6;  // per image and opening of its conversation
    static constexpr int kBatches = 4;     // user retries per window, all images together

    explicit MediaRetryBudget(Clock &clock) : clock_(clock) {}

    // Takes one attempt for the image; false (and nothing taken) when a
    // budget is spent.
    bool take(const QString &conversationId, const QString &mediaId, qint64 revision);
    // The image's attempts for this opening are spent.
    bool isExhausted(const QString &conversationId, const QString &mediaId) const;
    // The conversation was opened: its per-opening counts start again.
    void resetOpening(const QString &conversationId);

private:
    // Drops the times that left the window; the number left.
    qsizetype inWindow(QList<qint64> &times, qint64 now) const;

    Clock &clock_;
    QHash<QString, QList<qint64>> revisionTimes_; // "<conversation>\n<media>\n<revision>"
    QHash<QString, QHash<QString, int>> openingCounts_; // conversation -> media -> attempts
    QList<qint64> batchTimes_;
};

} // namespace plix
