/*
 * Turns realtime events, app activation and screen focus into invalidations of the pins store, and
 * holds no pin data of its own. Screens attach through a counted subscription, and the shared
 * listeners exist only while that count is above zero. A pins-changed event or a retry asks for a
 * newer read, while resync, activation and focus accept a current answer.
 */
#include "core/pins/pinned_islands_sync.h"

#include "core/http/app_activity.h"
#include "core/pins/pinned_islands_store.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_manager.h"

using namespace Qt::StringLiterals;

namespace plix {

PinnedIslandsSync::PinnedIslandsSync(PinnedIslandsStore &store, PinnedIslandsTriggers triggers, QObject *parent)
    : QObject(parent), store_(store), triggers_(triggers) {}

PinnedIslandsSync::~PinnedIslandsSync() {
    uninstall();
}

Subscription PinnedIslandsSync::attach() {
    if (attached_++ == 0)
        install();
    // The weak pointer lets a screen drop its subscription after this object is gone. With two
    // screens the count goes 2, 1, 0, and only the last step removes the listeners.
    return Subscription([self = QPointer(this)] {
        if (self && --self->attached_ == 0)
            self->uninstall();
    });
}

void PinnedIslandsSync::invalidate(ReadFreshness need) {
    // Nobody awaits the task: it starts at once and carries on after the handle is dropped.
    [[maybe_unused]] auto refreshing = store_.invalidate(need);
}

void PinnedIslandsSync::install() {
    const QPointer self(this);
    if (RealtimeManager *realtime = triggers_.realtime) {
        pinsChanged_ = realtime->onEvent(WS_EVENT_ISLAND_PINS_CHANGED.toString(), [self](const QJsonValue &, const WsEnvelope &) {
            if (self)
                self->invalidate(ReadFreshness::Newer);
        });
        // The resync handler waits on the store, so it watches the store itself and tests it again
        // after the await, before reading the context.
        const QPointer store(&store_);
        resync_ = realtime->subscribeResync(
            [store](ResyncRequest) -> QCoro::Task<bool> {
                if (!store)
                    co_return true;
                const bool refreshed = co_await store->invalidate(ReadFreshness::Current);
                // Signed out there is nothing to bring up to date.
                co_return refreshed || !store || store->context().userNo.isEmpty();
            },
            u"island_pins"_s);
        retryNow_ = realtime->subscribeRetryNow([self] {
            if (self && self->store_.state().error != PinsError::None)
                self->invalidate(ReadFreshness::Newer);
        });
    }
    if (AppActivity *activity = triggers_.activity) {
        activity_ = connect(activity, &AppActivity::activeChanged, this, [this](bool active) {
            if (active)
                invalidate(ReadFreshness::Current);
        });
    }
}

void PinnedIslandsSync::uninstall() {
    pinsChanged_.unsubscribe();
    resync_.unsubscribe();
    retryNow_.unsubscribe();
    disconnect(activity_);
}

PinnedIslandsScreenSync::PinnedIslandsScreenSync(PinnedIslandsSync &sync, bool refreshOnFocus)
    : sync_(&sync), attachment_(sync.attach()), refreshOnFocus_(refreshOnFocus) {}

void PinnedIslandsScreenSync::focused() {
    if (!sync_)
        return;
    PinnedIslandsStore &store = sync_->store();
    const bool first = !focusedBefore_;
    focusedBefore_ = true;
    if (refreshOnFocus_ || first || store.state().error != PinsError::None) {
        [[maybe_unused]] auto refreshing = store.invalidate(ReadFreshness::Current);
    }
}

} // namespace plix
