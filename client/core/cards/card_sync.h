#pragma once

#include "core/async/lifetime.h"
#include "core/async/serial_queue.h"
#include "core/cards/card_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>
#include <memory>

namespace plix {

class CardsApi;
class Clock;
class Timer;

// What an island lets cards do in a conversation. Only cross-region islands
// restrict: reading needs `reminder`, acting `reminder.write` (and
// `reminder` too when the action activates).
struct CardAccess {
    bool crossRegion = false;
    bool read = true;
    bool write = true;
    bool activate = true;
};

struct CardSyncDeps {
    CardsApi *api = nullptr;
    Clock *clock = nullptr;
    std::function<CardAccess(const QString &conversationId)> access; // none: everything allowed
    // 0 <= x < 1, for the spread of reads after a reconnection.
    std::function<double()> random;
    // Failures after which retrying the same action cannot help.
    std::function<bool(const std::exception_ptr &)> isDefinitive;
    // Capability refusals of a cross-region island (also shown as a toast by the caller).
    std::function<bool(const std::exception_ptr &)> isCapabilityError;
};

enum class CardActResult { Success, Cancelled, ReadOnly, Failed, Unknown, ContextChanged, CapabilityChanged };

struct CardActOutcome {
    CardActResult result = CardActResult::Success;
    QString reason; // why a Cancelled action was dropped, or the service's code
};

// A message read as the card state sees it: the read's sequence number and
// the invalidation counters when it started.
struct CardReadTicket {
    QString conversationId;
    qint64 seq = 0;
    quint64 generation = 0;
    QHash<QString, int> invAtStart;
};

struct SeenCard {
    QString messageId;
    QJsonValue attachedCard;
};

// The card state of every conversation: fed by message reads, kept fresh by
// batched state reads of the visible cards (at most one per conversation at a
// time, spaced, backing off after failures, re-read when they expire or are
// invalidated), and changed by actions shown at once and sent one at a time
// per target.
class CardSync : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReadDelayMs = 500;
    static constexpr qint64 kReadSpacingMs = 1000;
    static constexpr qint64 kMaxBackoffMs = 30'000;
    static constexpr qint64 kRevalidateAfterMs = 30'000;
    static constexpr qint64 kReconnectSpreadMs = 2000;

    explicit CardSync(CardSyncDeps deps, QObject *parent = nullptr);
    ~CardSync() override;

    CardReadTicket beginRead(const QString &conversationId);
    // Merges every attached card the read saw.
    void applyRead(const CardReadTicket &ticket, const QList<SeenCard> &cards);
    void invalidateDeps(const QStringList &deps);
    // Cards announced without data or dependencies depend on the
    // conversation's reminders.
    void seedDeferred(const QString &conversationId, const QStringList &messageIds);
    // Reads the cards that failed to read now, past any back-off.
    void retry(const QString &conversationId);
    void setVisible(const QString &conversationId, const QStringList &messageIds, const QString &viewport);
    enum class Invalidation { Reconnect, Foreground };
    void invalidateAll(Invalidation reason);
    QCoro::Task<CardActOutcome> act(QString conversationId, QString messageId, QJsonObject action,
                                    QString headline = {});
    // A change of account: every timer, request and queued action goes.
    void reset();

    const CardStateEntry *entry(const QString &conversationId, const QString &messageId) const;
    bool isDisabled(const QString &conversationId) const;
    bool isReading(const QString &conversationId) const;

signals:
    // The displayed card of these messages may have changed.
    void cardsChanged(const QString &conversationId, const QStringList &messageIds);

private:
    struct Conversation;

    Conversation &conversation(const QString &conversationId);
    Conversation *find(const QString &conversationId) const;
    CardAccess accessOf(const QString &conversationId) const;
    void invalidate(Conversation &conversation, const QString &messageId, bool force);
    void schedule(const QString &conversationId);
    void startRead(const QString &conversationId);
    QCoro::Task<> read(QString conversationId, quint64 generation, qint64 seq, QStringList messageIds);
    void disable(const QString &conversationId);
    qint64 backoffMs(int failures) const;
    void rescheduleExpiry();
    void expire();
    void invalidateSharing(const QStringList &deps, const QString &conversationId, const QString &exceptMessageId);
    QCoro::Task<CardActOutcome> perform(QString conversationId, QString messageId, QJsonObject action,
                                        quint64 optimisticId, quint64 accountGeneration, quint64 generation);
    void dropOptimistic(const QString &conversationId, const QString &messageId, quint64 optimisticId);

    CardSyncDeps deps_;
    QHash<QString, std::shared_ptr<Conversation>> conversations_;
    std::unique_ptr<Timer> expiryTimer_;
    std::unique_ptr<KeyedSerialQueue> actions_;
    qint64 seq_ = 0;
    quint64 accountGeneration_ = 0;
    quint64 optimisticIds_ = 0;
    Lifetime lifetime_;
};

} // namespace plix
