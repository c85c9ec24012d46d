#pragma once

// One open conversation: opening it warm from the cache or cold from the
// service, forward sync by sequence (one machine per open conversation, with
// the realtime line's cap), older pages, jumps far back into a detached
// window and back, participants, media refetches of managed images, and the
// read rule: a read mark goes out only when the newest sequence grew and the
// window is shown. Every asynchronous step re-checks the conversation's
// generation (and, where the user's position matters, the reading intent)
// after each co_await and drops its result when either moved.

#include "core/async/lifetime.h"
#include "core/im/im_outbox_event.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class ConversationStore;
class ForwardSyncMachine;
class ParticipantRefresh;
class MediaRetryBudget;
class TimelineService;
class Timer;

enum class ChatPhase { Loading, Ready, Error, Terminal };

enum class JumpOutcome { Local, Missing, Detached, Failed, Stale };

struct JumpResult {
    JumpOutcome outcome = JumpOutcome::Failed;
    // Where the view lands: the sequence itself, or the nearest one.
    std::optional<qint64> landingSeq;
    bool operator==(const JumpResult &) const = default;
};

struct ChatTimelineDeps {
    ConversationStore *store = nullptr;  // required
    TimelineService *service = nullptr;  // required
    Clock *clock = nullptr;              // required
    // Whether a sync may be tried now (the line ready or stale, the network up).
    std::function<bool()> canAttemptSync;
    // Whether the realtime line is ready; while it is not, the open chat polls.
    std::function<bool()> realtimeReady;
    // Consecutive failed syncs after which the machine gives up.
    std::optional<int> maxSyncAttempts = 10;
    // Reloads the island list and says whether one still has the conversation.
    std::function<QCoro::Task<bool>(QString conversationId)> stillListed;
    // Clears the conversation's system notifications once it was marked read.
    std::function<void(const QString &conversationId)> clearNotifications;
    // The user's retries of images that did not display, shared by every
    // opening of a chat; unset: no retries.
    MediaRetryBudget *mediaRetries = nullptr;
};

class ChatTimeline final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;
    static constexpr int kAroundPerSide = 20;
    static constexpr int kDetachedPageSize = 30;
    static constexpr qint64 kMergeSettleMs = 150;
    static constexpr qint64 kPollMs = 4000;
    static constexpr int kColdRetryLimit = 10;
    static constexpr qint64 kMediaDebounceMs = 300;
    static constexpr int kMediaBatchSize = 50;
    static constexpr int kMaxPendingRefetches = 50;

    ChatTimeline(QString conversationId, ChatTimelineDeps deps, QObject *parent = nullptr);
    ~ChatTimeline() override;

    // Marks the conversation open and loads it.
    void start();
    const QString &conversationId() const { return conversationId_; }
    const ConversationStore &store() const { return *deps_.store; }
    ChatPhase phase() const { return phase_; }
    bool loadingOlder() const { return loadingOlder_; }
    bool hasMoreOlder() const;
    bool isDetached() const;
    bool hasMoreNewer() const;

    QCoro::Task<> loadOlder();
    QCoro::Task<> loadNewer();
    QCoro::Task<JumpResult> jumpToSeq(qint64 seq);
    void returnToLatest();
    void reload();

    // The window is shown: reads may be marked.
    void setReadingEnabled(bool enabled);
    // An "im.outbox" event, of any conversation.
    void handleOutboxEvent(const ImOutboxEvent &event);
    // The realtime line resynced, or asks for an immediate retry.
    void resync();
    void retryNow();
    // The member list is asked for again (one request at a time, spaced).
    void refreshParticipants();

    // The user asks again for a ready managed image that failed to display:
    // its media is read again when the budget allows (see MediaRetryBudget).
    // Whether a new request was made.
    bool retryMessageMedia(const QString &messageId);
    // The image's retries for this opening are spent.
    bool isMessageMediaRetryExhausted(const QString &mediaId) const;

signals:
    void stateChanged();

private:
    QCoro::Task<> openCold(int attempt);
    QCoro::Task<> syncStep(QString reason);
    QCoro::Task<> coldPull();
    QCoro::Task<> loadParticipants();
    QCoro::Task<> markReadIfGrown();
    QCoro::Task<> refetchPendingMedia();
    // Reads the media of these messages again, in batches, and merges it.
    QCoro::Task<> fetchMedia(QStringList messageIds);
    // An edit announced without its record: the cached message is read again.
    void scheduleRefetch(const QString &messageId, qint64 seq);
    QCoro::Task<> refetch(qint64 seq);
    void retryRefetches();
    QCoro::Task<> loadDetached(bool older);
    // A denial reloads the island list; gone from it, the chat ends.
    QCoro::Task<> verifyAccess();
    void setPhase(ChatPhase phase);
    void scheduleColdRetry(int attempt);
    void poll();
    void settleDetached();

    QString conversationId_;
    ChatTimelineDeps deps_;
    ChatPhase phase_ = ChatPhase::Loading;
    std::function<void()> release_;
    std::unique_ptr<ForwardSyncMachine> sync_;
    std::unique_ptr<Timer> pollTimer_;
    std::unique_ptr<Timer> retryTimer_;
    std::unique_ptr<Timer> mediaTimer_;
    std::unique_ptr<Timer> settleTimer_;
    std::unique_ptr<ParticipantRefresh> participants_;
    quint64 settleIntent_ = 0;
    quint64 settleGeneration_ = 0;
    bool loadingOlder_ = false;
    bool loadingDetached_[2] = {false, false};
    bool readingEnabled_ = false;
    bool verifying_ = false;
    qint64 markedSeq_ = 0;
    int nextColdAttempt_ = 1;
    // Sequence -> message id of edits still to read, and those being read.
    QHash<qint64, QString> pendingRefetches_;
    QSet<qint64> refetching_;
    Lifetime lifetime_;
};

} // namespace plix
