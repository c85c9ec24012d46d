/*
 * Turns pushed events, activation, resyncs and network recovery into settings reads on the
 * controller, one run at a time. restart() subscribes and starts the first read. Triggers for the
 * settings go through sync(), which either starts drive() or waits on the Deferred held in
 * inFlight_; drive() reads again while again_ is set. Island events bypass this path and concern
 * only the named island's flag.
 */
#include "core/privacy/private_mode_sync.h"

#include "core/http/app_activity.h"
#include "core/privacy/private_mode_controller.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/ws_envelope.h"

#include <QtCore/QJsonObject>

#include <utility>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QCoro::Task<bool> nothingToSync() {
    co_return true;
}

} // namespace

PrivateModeSync::PrivateModeSync(PrivateModeController &controller, RealtimeManager &realtime,
                                 AppActivity *activity, QObject *parent)
    : QObject(parent), controller_(controller), realtime_(realtime), activity_(activity) {}

PrivateModeSync::~PrivateModeSync() = default;

// stop() comes first because overwriting activeConnection_ would not disconnect the old one, and
// one activation would then sync twice. running_ must be true before events arrive, since the
// handlers ignore them otherwise.
void PrivateModeSync::restart() {
    stop();
    controller_.reset();
    running_ = true;
    follow();
    [[maybe_unused]] auto first = sync(ReadFreshness::Current);
}

void PrivateModeSync::stop() {
    // A read already running is not cancelled; drive() finds running_ false afterwards and does
    // not read again.
    running_ = false;
    privacyEvent_.unsubscribe();
    islandEvent_.unsubscribe();
    resync_.unsubscribe();
    QObject::disconnect(activeConnection_);
}

void PrivateModeSync::follow() {
    QPointer self(this);
    privacyEvent_ = realtime_.onEvent(WS_EVENT_PRIVACY_CHANGED.toString(), [self](const QJsonValue &, const WsEnvelope &) {
        if (self && self->running_) {
            [[maybe_unused]] auto run = self->sync();
        }
    });
    islandEvent_ = realtime_.onEvent(WS_EVENT_ISLAND_PRIVACY_CHANGED.toString(),
                                     [self](const QJsonValue &data, const WsEnvelope &) {
                                         if (self && self->running_)
                                             self->onIslandChanged(data);
                                     });
    resync_ = realtime_.subscribeResync(
        [self](ResyncRequest) -> QCoro::Task<bool> {
            if (!self || !self->running_)
                return nothingToSync();
            return self->sync(ReadFreshness::Current);
        },
        u"privacy"_s);
    if (activity_) {
        activeConnection_ = connect(activity_, &AppActivity::activeChanged, this, [this](bool active) {
            if (active && running_) {
                [[maybe_unused]] auto run = sync(ReadFreshness::Current);
            }
        });
    }
}

void PrivateModeSync::onIslandChanged(const QJsonValue &data) {
    const QJsonValue spaceNo = data.toObject().value(u"spaceNo"_s);
    if (!spaceNo.isString() || spaceNo.toString().isEmpty())
        return;
    // refreshIsland() may join a read already in flight, so the flag is invalidated first.
    controller_.invalidateIsland(spaceNo.toString());
    [[maybe_unused]] auto read = controller_.refreshIsland(spaceNo.toString());
}

void PrivateModeSync::networkRecovered() {
    if (running_) {
        [[maybe_unused]] auto run = sync();
    }
}

QCoro::Task<bool> PrivateModeSync::sync(ReadFreshness need) {
    if (inFlight_) {
        again_ = again_ || need == ReadFreshness::Newer;
        // Copied because drive() clears inFlight_ before it resolves the Deferred.
        const Deferred<bool> joined = *inFlight_;
        co_return co_await joined;
    }
    Deferred<bool> done;
    inFlight_ = done;
    auto run = drive(QPointer(this), done, need);
    co_await std::move(run);
    co_return co_await done;
}

// A change announced while a read runs may not be in that read's answer, so
// any sync asked for meanwhile reads once more, whether the read failed or not.
QCoro::Task<> PrivateModeSync::drive(QPointer<PrivateModeSync> self, Deferred<bool> done, ReadFreshness first) {
    bool ok = false;
    ReadFreshness need = first;
    do {
        // Cleared before the read, so that a request arriving during it is seen by the loop
        // condition.
        self->again_ = false;
        self->controller_.invalidate();
        // Only the first pass uses the caller's freshness; a repeat exists because a newer answer
        // was asked for.
        auto read = self->controller_.refresh(true, std::exchange(need, ReadFreshness::Newer));
        ok = co_await std::move(read);
    } while (self && self->again_ && self->running_);
    // The object may be gone after the wait. inFlight_ is cleared before resolve() so that a
    // waiter calling sync() again starts a new run, and done resolves either way so that no waiter
    // hangs.
    if (self)
        self->inFlight_.reset();
    done.resolve(ok);
}

} // namespace plix
