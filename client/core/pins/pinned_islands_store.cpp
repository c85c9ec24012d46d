#include "core/pins/pinned_islands_store.h"

#include "core/logging/categories.h"
#include "core/pins/pinned_islands_cache.h"
#include "core/storage/key_value_store.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Cache writes never fail the store: the state in memory stays right and the
// next write repairs the stored copy.
QCoro::Task<> writeQuietly(QCoro::Task<> write) {
    try {
        co_await std::move(write);
    } catch (...) {
        qCWarning(lcApp, "could not write the island pins cache");
    }
}

// True when the service surely did not take the change, as with 403 or 409. After a 408, a 500 or
// no status at all it may have been applied, so the change has to stay pending.
bool isDefiniteRefusal(std::optional<int> status) {
    return status && *status >= 400 && *status <= 499 && *status != 408;
}

} // namespace

PinnedIslandsStore::PinnedIslandsStore(IslandPinsApi &api, KeyValueStore &storage, ContextSource context,
                                       QObject *parent)
    : QObject(parent), api_(api), storage_(storage), contextSource_(std::move(context)),
      hydrateFlight_(std::make_unique<SingleFlight<void>>()), refreshFlight_(std::make_unique<SingleFlight<bool>>()) {
    if (contextSource_)
        context_ = contextSource_();
}

PinnedIslandsStore::~PinnedIslandsStore() = default;

// The pointer is tested first because the generation lives in the store, which may have been
// destroyed during the wait.
bool PinnedIslandsStore::current(const QPointer<PinnedIslandsStore> &self, quint64 generation) {
    return self && self->generation_ == generation;
}

QCoro::Task<> PinnedIslandsStore::hydrate() {
    if (state_.hydrated)
        co_return;
    // Overlapping calls share one load, so the cached changes are not laid over newer ones by a
    // second run.
    auto work = [this] { return runHydrate(); };
    co_await hydrateFlight_->run(work);
}

QCoro::Task<> PinnedIslandsStore::runHydrate() {
    const QPointer self(this);
    const quint64 generation = generation_;
    PinnedIslandsState next = state_;
    if (!context_.userNo.isEmpty()) {
        std::optional<QString> text;
        try {
            // The store applies operations in call order, so earlier cache
            // writes land before this read.
            const QString key = cloudPinnedIslandsStorageKey(context_.apiOrigin, context_.userNo);
            text = co_await storage_.get(key);
        } catch (...) {
            qCWarning(lcApp, "could not read the island pins cache");
        }
        if (!current(self, generation))
            co_return;
        // Copied again after the wait: publishing the copy from before it would undo flags changed
        // in the meantime.
        next = state_;
        if (const auto cache = text ? decodeCloudPinsCache(*text) : std::nullopt) {
            // Set even if the snapshot is unreadable, so that a later 404 is not taken as proof
            // that the service has no pins endpoint.
            next.confirmedCloud = true;
            if (cache->snapshot) {
                snapshot_ = cache->snapshot;
                pending_ = cache->pending;
                queued_ = cache->queued;
                // Queued changes alone count as waiting but not as uncertain: the error reads
                // Unconfirmed, yet flush may still send them, which it would not do while
                // uncertain.
                const bool waiting = cache->uncertain || pending_ || !queued_.isEmpty();
                next.mode = PinsMode::Cloud;
                next.revision = snapshot_->revision;
                next.pinned = projectPins(snapshot_, pending_, queued_);
                next.uncertain = cache->uncertain || pending_.has_value();
                next.error = waiting ? PinsError::Unconfirmed : PinsError::None;
            }
        }
    }
    // Reached also without a user, without a cache or after a failed read, because canChangePins
    // refuses every change until this is set.
    next.hydrated = true;
    publish(std::move(next));
}

QCoro::Task<bool> PinnedIslandsStore::refresh(ReadFreshness need) {
    if (context_.userNo.isEmpty()) {
        setFlag(&PinnedIslandsState::hydrated, true);
        co_return false;
    }
    if (!refreshFlight_->isRunning() && state_.busy) {
        passRequested_ = true;
        co_return false;
    }
    if (!refreshFlight_->isRunning())
        firstReadNeed_ = need;
    auto work = [this] { return runRefresh(); };
    co_return co_await refreshFlight_->run(work);
}

QCoro::Task<bool> PinnedIslandsStore::runRefresh() {
    const QPointer self(this);
    const quint64 generation = generation_;
    setFlag(&PinnedIslandsState::syncing, true);
    co_await hydrate();
    if (!current(self, generation))
        co_return false;
    bool ok = false;
    bool pendingResent = false;
    do {
        passRequested_ = false;
        ok = co_await readOnce(std::exchange(firstReadNeed_, ReadFreshness::Newer));
        if (!current(self, generation))
            co_return false;
        if (ok && (pending_ || !queued_.isEmpty())) {
            // A pending change goes out again once per refresh, so one the
            // service keeps refusing to settle cannot loop.
            const bool resend = !pendingResent;
            pendingResent = true;
            co_await flush(resend);
            if (!current(self, generation))
                co_return false;
            ok = !state_.uncertain;
        }
    } while (passRequested_);
    setFlag(&PinnedIslandsState::syncing, false);
    if (passRequested_) {
        // Asked for while this refresh was ending: a new one, once this one
        // has settled (a refresh started now would join this one).
        QMetaObject::invokeMethod(
            this, [this] { startRefresh(ReadFreshness::Newer); }, Qt::QueuedConnection);
    }
    co_return ok;
}

QCoro::Task<bool> PinnedIslandsStore::readOnce(ReadFreshness need) {
    const QPointer self(this);
    const quint64 generation = generation_;
    IslandPinsSnapshot snapshot;
    std::exception_ptr failure;
    try {
        snapshot = co_await api_.read(need);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current(self, generation))
        co_return false;
    if (!failure) {
        if (applySnapshot(snapshot))
            co_return true;
    } else if (const auto status = islandPinsFailureStatus(failure);
               (status == 404 || status == 405) && !state_.confirmedCloud) {
        co_await switchToLegacy();
        co_return current(self, generation);
    }
    PinnedIslandsState next = state_;
    next.error = state_.uncertain ? PinsError::Unconfirmed : PinsError::Failed;
    publish(std::move(next));
    co_return false;
}

QCoro::Task<> PinnedIslandsStore::switchToLegacy() {
    const QPointer self(this);
    const quint64 generation = generation_;
    // The stored set is read only on entering legacy mode. Later legacy_ is the newer copy, and
    // reading again would lose a change whose write had failed.
    if (state_.mode != PinsMode::Legacy) {
        QSet<QString> stored;
        try {
            const QString key = pinnedIslandsStorageKey(context_.userNo);
            if (const auto text = co_await storage_.get(key))
                stored = decodeLegacyPins(*text);
        } catch (...) {
            qCWarning(lcApp, "could not read the device's island pins");
        }
        if (!current(self, generation))
            co_return;
        legacy_ = std::move(stored);
    }
    PinnedIslandsState next = state_;
    next.mode = PinsMode::Legacy;
    next.pinned = legacy_;
    next.error = PinsError::None;
    next.uncertain = false;
    publish(std::move(next));
}

bool PinnedIslandsStore::applySnapshot(const IslandPinsSnapshot &snapshot) {
    // Answers can arrive out of order. With revision 5 held, 4 is refused, while 5 is accepted
    // again and can still settle a pending change.
    if (state_.mode == PinsMode::Cloud && snapshot_ && snapshot.revision < snapshot_->revision) {
        qCInfo(lcApp, "Stale island pins revision");
        return false;
    }
    snapshot_ = snapshot;
    PinsError error = PinsError::None;
    if (pending_) {
        const bool settled = snapshot.pinned.contains(pending_->conversationId) == pending_->target;
        // Take a pending pin of a based on revision 7. Revision 8 with a settles it; revision 8
        // without a is a conflict; revision 7 without a proves nothing yet, so the change stays
        // pending.
        if (settled || snapshot.revision > pending_->expectedRevision) {
            pending_.reset();
            if (!settled) {
                // The service moved on without the change: what was queued
                // behind it was based on a state that no longer exists.
                queued_.clear();
                error = PinsError::Conflict;
            }
        } else {
            error = PinsError::Unconfirmed;
        }
    }
    PinnedIslandsState next = state_;
    next.mode = PinsMode::Cloud;
    next.confirmedCloud = true;
    next.revision = snapshot.revision;
    next.pinned = projectPins(snapshot_, pending_, queued_);
    next.uncertain = pending_.has_value();
    next.error = error;
    publish(std::move(next));
    // Must follow publish: writeCache takes confirmedCloud and uncertain from the published state
    // and writes nothing while confirmedCloud is false.
    writeCache();
    return true;
}

QCoro::Task<> PinnedIslandsStore::flush(bool resendPending) {
    const QPointer self(this);
    const quint64 generation = generation_;
    // Only the flush that raised busy lowers it again.
    const bool ownsBusy = !state_.busy;
    setFlag(&PinnedIslandsState::busy, true);
    if (pending_ && resendPending) {
        const PendingPinChange change = *pending_;
        co_await send(change);
        if (!current(self, generation))
            co_return;
    }
    // A pending change outside a refresh stops the queue here.
    while (!pending_ && !state_.uncertain && snapshot_ && !queued_.isEmpty()) {
        const QueuedPinChanges::Entry entry = queued_.takeFirst();
        // The service already has the wanted state, so no request is needed. This happens when a
        // conversation is pinned and unpinned again while both wishes were still queued.
        if (snapshot_->pinned.contains(entry.conversationId) == entry.pinned) {
            publishProjection();
            writeCache();
            continue;
        }
        // The revision is taken anew for each change, since every accepted answer replaces the
        // snapshot: if the first goes out with 7 and the answer says 8, the second goes out with
        // 8.
        const PendingPinChange change{entry.conversationId, entry.pinned, snapshot_->revision};
        co_await send(change);
        if (!current(self, generation))
            co_return;
    }
    if (ownsBusy)
        setFlag(&PinnedIslandsState::busy, false);
}

QCoro::Task<> PinnedIslandsStore::send(PendingPinChange change) {
    const QPointer self(this);
    const quint64 generation = generation_;
    pending_ = change;
    {
        PinnedIslandsState next = state_;
        next.uncertain = true;
        next.pinned = projectPins(snapshot_, pending_, queued_);
        publish(std::move(next));
    }
    writeCache();

    const QString conversationId = change.conversationId;
    const IslandPinUpdate update{change.target, change.expectedRevision};
    IslandPinsSnapshot answer;
    std::exception_ptr failure;
    try {
        answer = co_await api_.update(conversationId, update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current(self, generation))
        co_return;
    if (!failure && applySnapshot(answer))
        co_return;

    const std::optional<int> status = failure ? islandPinsFailureStatus(failure) : std::nullopt;
    const bool conflict = status == 409;
    if (isDefiniteRefusal(status)) {
        pending_.reset();
        if (conflict)
            queued_.clear();
        publishProjection();
    }

    IslandPinsSnapshot fresh;
    bool readBack = false;
    try {
        fresh = co_await api_.read(ReadFreshness::Newer);
        readBack = true;
    } catch (...) {
        qCInfo(lcApp, "island pins could not be read back after a failed change");
    }
    if (!current(self, generation))
        co_return;
    if (readBack && applySnapshot(fresh)) {
        PinnedIslandsState next = state_;
        if (state_.uncertain)
            next.error = PinsError::Unconfirmed;
        else if (conflict)
            next.error = PinsError::Conflict;
        else
            next.error = fresh.pinned.contains(conversationId) == change.target ? PinsError::None : PinsError::Failed;
        publish(std::move(next));
        co_return;
    }
    // Still pending: the next refresh sends it again.
    PinnedIslandsState next = state_;
    next.uncertain = true;
    next.error = PinsError::Unconfirmed;
    publish(std::move(next));
    writeCache();
}

QCoro::Task<> PinnedIslandsStore::setPin(QString conversationId, bool pinned) {
    const QPointer self(this);
    const quint64 generation = generation_;
    // Compared with the shown set, which includes unconfirmed changes, so asking twice for the
    // same pin sends it once.
    if (context_.userNo.isEmpty() || conversationId.isEmpty() || !canChangePins(state_) ||
        state_.pinned.contains(conversationId) == pinned)
        co_return;

    if (state_.mode == PinsMode::Legacy) {
        if (pinned)
            legacy_.insert(conversationId);
        else
            legacy_.remove(conversationId);
        PinnedIslandsState next = state_;
        // Shown before it is stored. Until the write ends, busy makes canChangePins turn down
        // further changes in this mode.
        next.busy = true;
        next.error = PinsError::None;
        next.pinned = legacy_;
        publish(std::move(next));
        const QString key = pinnedIslandsStorageKey(context_.userNo);
        const QString text = encodeLegacyPins(legacy_);
        auto write = storage_.set(key, text);
        co_await writeQuietly(std::move(write));
        if (!current(self, generation))
            co_return;
        setFlag(&PinnedIslandsState::busy, false);
    } else {
        queued_.set(conversationId, pinned);
        publishProjection();
        if (state_.busy || state_.syncing || state_.uncertain) {
            // The running send or refresh picks it up; an uncertain change
            // waits for the next refresh.
            writeCache();
            co_return;
        }
        PinnedIslandsState next = state_;
        next.error = PinsError::None;
        publish(std::move(next));
        co_await flush(false);
        if (!current(self, generation))
            co_return;
    }

    // Set by a refresh() or invalidate() that found this change busy and left the refresh to it.
    if (!passRequested_)
        co_return;
    const PinsError before = state_.error;
    co_await refresh();
    if (!current(self, generation))
        co_return;
    // The refresh must not hide what went wrong with the change itself.
    if (before != PinsError::None && state_.error == PinsError::None &&
        !(before == PinsError::Unconfirmed && !state_.uncertain)) {
        // A Conflict from the change is put back after a refresh that ended without error. An
        // Unconfirmed is not, once the refresh has settled the outcome.
        PinnedIslandsState next = state_;
        next.error = before;
        publish(std::move(next));
    }
}

QCoro::Task<> PinnedIslandsStore::togglePin(QString conversationId) {
    const bool pinned = !state_.pinned.contains(conversationId);
    co_await setPin(std::move(conversationId), pinned);
}

QCoro::Task<bool> PinnedIslandsStore::invalidate(ReadFreshness need) {
    resetForContext();
    const bool newer = need == ReadFreshness::Newer;
    if (state_.busy && !refreshFlight_->isRunning()) {
        passRequested_ = passRequested_ || newer;
        co_return true;
    }
    if (refreshFlight_->isRunning())
        passRequested_ = passRequested_ || newer;
    co_return co_await refresh(need);
}

void PinnedIslandsStore::resetForContext() {
    const PinsContext now = contextSource_ ? contextSource_() : PinsContext{};
    if (now == context_)
        return;
    context_ = now;
    ++generation_;
    snapshot_.reset();
    pending_.reset();
    queued_.clear();
    legacy_.clear();
    passRequested_ = false;
    hydrateFlight_ = std::make_unique<SingleFlight<void>>();
    refreshFlight_ = std::make_unique<SingleFlight<bool>>();
    publish(PinnedIslandsState{});
    // The first read of an account: its current answer will do.
    startRefresh(ReadFreshness::Current);
}

void PinnedIslandsStore::pin(const QString &conversationId) {
    [[maybe_unused]] auto change = setPin(conversationId, true);
}

void PinnedIslandsStore::unpin(const QString &conversationId) {
    [[maybe_unused]] auto change = setPin(conversationId, false);
}

void PinnedIslandsStore::publish(PinnedIslandsState next) {
    next.unconfirmed.clear();
    if (pending_)
        next.unconfirmed.insert(pending_->conversationId);
    for (const QueuedPinChanges::Entry &entry : queued_.entries())
        next.unconfirmed.insert(entry.conversationId);
    if (next == state_)
        return;
    const bool pinsMoved = next.pinned != state_.pinned;
    if (!pinsMoved)
        next.pinned = state_.pinned; // keep sharing the published set
    state_ = std::move(next);
    emit stateChanged();
    if (pinsMoved)
        emit pinnedChanged();
}

void PinnedIslandsStore::publishProjection() {
    PinnedIslandsState next = state_;
    next.pinned = projectPins(snapshot_, pending_, queued_);
    publish(std::move(next));
}

void PinnedIslandsStore::setFlag(bool PinnedIslandsState::*flag, bool on) {
    PinnedIslandsState next = state_;
    next.*flag = on;
    publish(std::move(next));
}

void PinnedIslandsStore::writeCache() {
    // Until the service has confirmed pins there is nothing to cache, so legacy mode leaves the
    // cloud record alone.
    if (context_.userNo.isEmpty() || !state_.confirmedCloud)
        return;
    const CloudPinsCache cache{snapshot_, state_.uncertain, pending_, queued_};
    // Not awaited: the key-value store keeps call order, which is all a
    // later read needs.
    writeQuietly(storage_.set(cloudPinnedIslandsStorageKey(context_.apiOrigin, context_.userNo),
                              encodeCloudPinsCache(cache)));
}

void PinnedIslandsStore::startRefresh(ReadFreshness need) {
    [[maybe_unused]] auto refreshing = refresh(need);
}

} // namespace plix
