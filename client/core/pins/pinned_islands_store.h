#pragma once

#include "core/async/single_flight.h"
#include "core/pins/island_pins_api.h"
#include "core/pins/pinned_islands_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class KeyValueStore;

// Whose pins these are: everything the store keeps belongs to this pair.
struct PinsContext {
    QString apiOrigin;
    QString userNo; // empty unless the session is authenticated

    bool operator==(const PinsContext &) const = default;
};

// The account's pinned conversations. In cloud mode changes are shown at
// once, sent one at a time against the last revision seen, and kept in the
// cache until the service confirms them, across restarts. A service without
// the pins endpoint (404 or 405 before it ever answered) puts the store in
// legacy mode, where the pins stay on this device.
//
// Every step that awaits re-checks the context generation, so results of an
// older account or environment are never applied.
class PinnedIslandsStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hydrated READ isHydrated NOTIFY stateChanged)
    Q_PROPERTY(bool canChangePins READ canChangePinsNow NOTIFY stateChanged)
public:
    using ContextSource = std::function<PinsContext()>;

    // `api` and `storage` must outlive the store. The context is read now and
    // again by resetForContext().
    PinnedIslandsStore(IslandPinsApi &api, KeyValueStore &storage, ContextSource context, QObject *parent = nullptr);
    ~PinnedIslandsStore() override;

    const PinnedIslandsState &state() const { return state_; }
    const PinsContext &context() const { return context_; }
    bool isHydrated() const { return state_.hydrated; }
    bool canChangePinsNow() const { return canChangePins(state_); }
    Q_INVOKABLE bool isPinned(const QString &conversationId) const { return state_.pinned.contains(conversationId); }
    bool isPinUnconfirmed(const QString &conversationId) const { return state_.unconfirmed.contains(conversationId); }

    // Reads the cache once per context.
    QCoro::Task<> hydrate();
    // Reads the service, then sends what is pending or queued. One at a
    // time: later callers join. True when the read succeeded and nothing is
    // left uncertain.
    // With Current, its first read may take the account's current answer.
    QCoro::Task<bool> refresh(ReadFreshness need = ReadFreshness::Newer);
    // Checks the context, then refreshes; while a refresh or a send runs,
    // asks it for one more pass, unless any current answer will do (Current:
    // the return to the foreground, a resync, a screen's focus).
    QCoro::Task<bool> invalidate(ReadFreshness need = ReadFreshness::Newer);
    QCoro::Task<bool> retry() { return invalidate(); }
    QCoro::Task<> setPin(QString conversationId, bool pinned);
    QCoro::Task<> togglePin(QString conversationId);
    // Starts over (and refreshes) when the account or the API origin changed.
    void resetForContext();

    // The conversation list's row actions; they report through the state.
    Q_INVOKABLE void pin(const QString &conversationId);
    Q_INVOKABLE void unpin(const QString &conversationId);

signals:
    void stateChanged();
    // The pinned set changed (a subset of stateChanged).
    void pinnedChanged();

private:
    static bool current(const QPointer<PinnedIslandsStore> &self, quint64 generation);

    QCoro::Task<> runHydrate();
    QCoro::Task<bool> runRefresh();
    QCoro::Task<bool> readOnce(ReadFreshness need);
    QCoro::Task<> switchToLegacy();
    QCoro::Task<> flush(bool resendPending);
    QCoro::Task<> send(PendingPinChange change);
    // False for a snapshot older than the last one applied.
    bool applySnapshot(const IslandPinsSnapshot &snapshot);

    void publish(PinnedIslandsState next);
    void publishProjection();
    void setFlag(bool PinnedIslandsState::*flag, bool on);
    void writeCache();
    void startRefresh(ReadFreshness need);

    IslandPinsApi &api_;
    KeyValueStore &storage_;
    ContextSource contextSource_;
    PinsContext context_;
    quint64 generation_ = 0;
    PinnedIslandsState state_;

    std::optional<IslandPinsSnapshot> snapshot_;
    std::optional<PendingPinChange> pending_;
    QueuedPinChanges queued_;
    QSet<QString> legacy_;
    bool passRequested_ = false;
    ReadFreshness firstReadNeed_ = ReadFreshness::Newer;

    // Replaced on a context change, so a new account never joins old work.
    std::unique_ptr<SingleFlight<void>> hydrateFlight_;
    std::unique_ptr<SingleFlight<bool>> refreshFlight_;
};

} // namespace plix
