#pragma once

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"
#include "core/async/lifetime.h"
#include "core/companion/companion_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class CompanionApi;

enum class CompanionStatus { Idle, Checking, Ready, Error, Unavailable };
enum class CompanionHistoryStatus { Loading, Ready, Error };
enum class CompanionRefreshKind { Baseline, Realtime };
enum class CompanionPendingStatus { Sending, Accepted, Failed };

struct CompanionPending {
    QString clientMessageId;
    QString text;
    CompanionPendingStatus status = CompanionPendingStatus::Sending;
    qint64 createdAt = 0; // wall ms
};

// A new companion message the notifier may show. `canNotify` asks again at
// the moment of showing: unread left, screen not focused, not muted, same
// settings version, and the message still beyond the read and cleared marks.
struct CompanionNotificationCandidate {
    QString conversationId;
    QString messageId;
    QString text;
    std::function<bool()> canNotify;
};

// The sending endpoint of this device, from the endpoint registry. `ensure`
// is required; the others may be left empty (no peeking, no re-registering).
struct CompanionEndpoints {
    std::function<QCoro::Task<QString>()> ensure;
    std::function<std::optional<QString>()> peek;
    std::function<QCoro::Task<>()> invalidate;
    std::function<bool(const std::exception_ptr &)> isRejected;
};

struct CompanionStoreDeps {
    CompanionApi *api = nullptr; // required
    Clock *clock = nullptr;      // required
    CompanionEndpoints endpoints;
};

// The companion conversation of the signed-in account: its summary, history,
// the user's sends and the three watermarks (acknowledged, read, cleared),
// which only grow. Every step re-checks the account's revision after each
// await, so nothing of a previous account or reset is applied.
class CompanionStore final : public QObject {
    Q_OBJECT
public:
    explicit CompanionStore(CompanionStoreDeps deps, QObject *parent = nullptr);
    ~CompanionStore() override;

    // Empty `userNo`: signed out. A different account aborts everything in
    // flight and starts again from Idle.
    void setAccount(const QString &userNo, const QString &baseUrl);
    // Coalesced: asked for while one runs, it runs once more.
    QCoro::Task<> refresh(CompanionRefreshKind kind = CompanionRefreshKind::Baseline);
    void setFocused(const QString &conversationId, bool focused);
    // False when refused: another conversation, a blank text, or the same
    // client id still on its way.
    QCoro::Task<bool> sendText(QString conversationId, QString clientMessageId, QString text);
    QCoro::Task<> loadOlder();
    QCoro::Task<bool> clearHistory(QString conversationId);
    // False when it failed or another change was running.
    QCoro::Task<bool> toggleMute(QString conversationId);

    CompanionStatus status() const { return status_; }
    bool probeRetryable() const { return probeRetryable_; }
    const std::optional<CompanionSummary> &summary() const { return summary_; }
    const QList<CompanionMessage> &messages() const { return messages_; }
    const QList<CompanionPending> &pending() const { return pending_; }
    CompanionHistoryStatus historyStatus() const { return historyStatus_; }
    std::optional<qint64> nextBeforeSeq() const { return nextBeforeSeq_; }
    int historyClearRevision() const { return historyClearRevision_; }
    bool isRefreshing() const { return refreshDone_.has_value(); }
    bool focused() const { return account_.focused; }
    // The unread count shown in the list and the app total.
    qint64 unreadCount() const;
    // A message of the user: the sender is the user, or there is no sender on
    // either side and it carries a client id.
    bool isOwn(const CompanionMessage &message) const;

    std::optional<qint64> cursor() const { return account_.cursor; }
    qint64 acked() const { return account_.acked; }
    qint64 readMark() const { return account_.read; }
    qint64 cleared() const { return account_.cleared; }

signals:
    void changed();
    void notificationCandidate(const plix::CompanionNotificationCandidate &candidate);
    // Everything of the conversation is read.
    void allRead(const QString &conversationId);

private:
    struct Account {
        QString userNo;
        QString baseUrl;
        std::optional<qint64> cursor;
        qint64 acked = 0;
        qint64 read = 0;
        qint64 cleared = 0;
        bool focused = false;
        bool refreshAgain = false;
        bool collectCandidates = false;
        bool loadingOlder = false;
        bool pushing = false;
        bool pushAgain = false;
        bool muting = false;
    };

    QCoro::Task<> runPass(quint64 revision, AbortSignal signal, bool collect);
    QCoro::Task<bool> pullForward(quint64 revision, AbortSignal signal, QList<CompanionMessage> &arrived);
    QCoro::Task<> pushWatermarks();
    template<typename T>
    QCoro::Task<T> withEndpoint(std::function<QCoro::Task<T>(QString)> call);
    void resetConversation();
    void becomeUnavailable();
    void applySummary(CompanionSummary incoming);
    void applyClear(std::optional<qint64> mark);
    // Merges `items`; gives the ones that were new.
    QList<CompanionMessage> merge(const QList<CompanionMessage> &items);
    void raiseHighWatermark(std::optional<qint64> mark);
    void recomputeUnread();
    void offerCandidates(const QList<CompanionMessage> &arrived);
    bool current(quint64 revision) const { return revision == revision_; }
    AbortSignal accountSignal() const;
    std::optional<qint64> lowestLoaded() const;
    std::optional<QString> conversationId() const;

    CompanionStoreDeps deps_;
    Account account_;
    quint64 revision_ = 1;
    std::unique_ptr<AbortController> accountAbort_;
    CompanionStatus status_ = CompanionStatus::Idle;
    bool probeRetryable_ = false;
    std::optional<CompanionSummary> summary_;
    QList<CompanionMessage> messages_;
    QList<CompanionPending> pending_;
    CompanionHistoryStatus historyStatus_ = CompanionHistoryStatus::Loading;
    std::optional<qint64> nextBeforeSeq_;
    int historyClearRevision_ = 0;
    std::optional<Deferred<>> refreshDone_;
    Lifetime lifetime_;
};

} // namespace plix
