/*
 * Keeps at most one realtime connection object at a time and holds what must outlive it: event
 * handlers, status listeners and resync routes. A status from the client passes a generation
 * check, is stored and announced, and a turn to Ready then wakes waiting sync machines and, unless
 * the line was only stale, asks for a throttled resync pass over the routes. Pushed events go from
 * one forwarder per event name to the handlers registered here. Handlers and routes may be added
 * before connect, which creates the client on demand; close drops it, and the next connect builds
 * a new one.
 */
#include "core/realtime/realtime_manager.h"

#include "core/async/event_loop.h"
#include "core/async/throttler.h"
#include "core/realtime/forward_sync_machine.h"
#include "core/realtime/listener_set.h"
#include "core/realtime/realtime_errors.h"
#include "core/realtime/realtime_session.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>

#include <map>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Both sources of a resync, a line turning Ready and requestResync, go through one throttler with
// this window. Returning to the foreground can cause both within moments of each other.
constexpr qint64 kResyncThrottleMs = 3'000;

// Runs one route attempt from values only: the route may be gone when `run`
// finishes.
QCoro::Task<> runRoute(ResyncRun run, ResyncRequest request, QString route) {
    // Named first: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<bool> attempt = run(request);
    const bool ok = co_await std::move(attempt);
    // A false result becomes an exception, so the machine gets a failed task whether the route
    // returned false or threw.
    if (!ok)
        throw Error(u"Error"_s, u"resync route "_s + route + u" reported failure"_s);
}

// A null error gives an empty map; inserting that into the abandonment properties adds no error
// fields.
QVariantMap errorProperties(const std::exception_ptr &error) {
    if (!error)
        return {};
    const ErrorText text = describeError(error);
    return {{u"error_name"_s, text.name}, {u"error_message"_s, text.message}};
}

} // namespace

// Being a QObject lets it serve as the context of signal connections and be watched through
// QPointer: closures handed out to callers may outlive it and then find null.
class RealtimeManagerImpl final : public QObject {
public:
    explicit RealtimeManagerImpl(RealtimeManagerDeps deps);
    ~RealtimeManagerImpl() override;

    void connect(RealtimeConnectOptions options);
    void close(const QString &reason);
    RealtimeStatus status() const { return status_; }
    void setAppState(AppState state);
    QCoro::Task<RealtimeAck> sendEvent(QString event, QJsonValue data, SendEventOptions options);
    Subscription onEvent(const QString &event, RealtimeEventHandler handler);
    Subscription subscribeResync(ResyncRun run, const QString &route);
    void triggerRoute(const QString &route, const QString &trigger);
    void requestResync();
    void retryNow();
    bool canAttemptSync() const;
    void configureResync(std::optional<int> maxAttempts);
    std::optional<int> maxAttempts() const { return maxAttempts_; }

    // The set is passed as a pointer to member, not a reference, so the unsubscribe closure
    // reaches it only through the QPointer, after checking that the manager still exists.
    template<typename... Args>
    Subscription add(ListenerSet<Args...> RealtimeManagerImpl::*set, typename ListenerSet<Args...>::Listener listener) {
        const quint64 id = (this->*set).add(std::move(listener));
        return Subscription([self = QPointer(this), set, id] {
            if (self)
                ((*self).*set).remove(id);
        });
    }

    ListenerSet<RealtimeStatus> statusListeners_;
    ListenerSet<> retryNowListeners_;
    ListenerSet<> resyncPassListeners_;
    ListenerSet<QString> cancelListeners_;

private:
    // Each Route lives on the heap, because its machine's run closure keeps a raw pointer to it
    // that must stay valid while the map changes.
    struct Route {
        QString name;
        // Set by a "resync" trigger and cleared by the next attempt or by close. A different
        // trigger arriving in between leaves it set, so that attempt is still a full one.
        bool fullPending = false;
        std::unique_ptr<ForwardSyncMachine> machine;
    };

    RealtimeClientCallbacks callbacksFor(quint64 generation);
    void forwardEventTo(RealtimeClient &client, const QString &event);
    void onClientStatus(RealtimeStatus status);
    void setStatus(RealtimeStatus status);
    void runResync();
    void triggerMachine(Route &route, const QString &trigger);
    void dropClient();
    void onTokenChanged();
    void onAppStateChanged(AppState state);
    void track(const QString &event, const QVariantMap &properties) const;

    RealtimeManagerDeps deps_;
    Clock &clock_;
    // Null until the first connect and again after close.
    std::unique_ptr<RealtimeClient> client_;
    // Advanced whenever the connection object is replaced or dropped; late
    // callbacks of an older object carry an older number and are ignored.
    quint64 generation_ = 0;
    // One subscription per event name, however many handlers the name has. They belong to the
    // current client and are cleared before it is closed.
    std::vector<Subscription> clientForwarders_;
    RealtimeStatus status_ = RealtimeStatus::Idle;
    AppState appState_ = AppState::Foreground;
    // The token last seen here or at connect; a change signal carrying the same value is ignored.
    QString knownToken_;
    // An entry stays after its last handler is removed. Its forwarder stays too, so registering
    // the same name again must not, and does not, add a second one that would deliver every event
    // twice.
    std::unordered_map<QString, ListenerSet<QJsonValue, WsEnvelope>> eventHandlers_;
    // Ids only grow and the map is ordered, so routes are triggered in the order they were
    // subscribed.
    std::map<quint64, std::unique_ptr<Route>> routes_;
    quint64 lastRouteId_ = 0;
    std::optional<int> maxAttempts_;
    Throttler resyncThrottle_;
};

// The clock is taken from deps_, not from the moved-from parameter. This relies on deps_ being
// declared before clock_, and clock_ before resyncThrottle_.
RealtimeManagerImpl::RealtimeManagerImpl(RealtimeManagerDeps deps)
    : deps_(std::move(deps)), clock_(deps_.clock ? *deps_.clock : SystemClock::instance()),
      resyncThrottle_(clock_, kResyncThrottleMs, [this] { runResync(); }) {
    if (deps_.tokens) {
        knownToken_ = deps_.tokens->accessToken();
        QObject::connect(deps_.tokens, &RealtimeTokenSource::accessTokenChanged, this, [this] { onTokenChanged(); });
    }
    if (deps_.activity) {
        appState_ = deps_.activity->appState();
        QObject::connect(deps_.activity, &AppActivitySource::appStateChanged, this,
                         [this](AppState state) { onAppStateChanged(state); });
    }
}

RealtimeManagerImpl::~RealtimeManagerImpl() {
    // QPointers to this object are still set while this body runs, so the generation must move
    // first; otherwise statuses reported by client_->close() below would reach listeners during
    // destruction.
    ++generation_;
    clientForwarders_.clear();
    for (auto &[id, route] : routes_)
        route->machine->stop(u"leave"_s);
    if (client_)
        client_->close();
}

// For example, a client made as generation 1 is dropped by close, which moves the number to 2: its
// late callbacks then do nothing, though the manager is alive.
RealtimeClientCallbacks RealtimeManagerImpl::callbacksFor(quint64 generation) {
    // Every callback acts only while its connection object is the current one.
    const auto current = [self = QPointer(this), generation]() -> RealtimeManagerImpl * {
        return self && self->generation_ == generation ? self.data() : nullptr;
    };
    RealtimeClientCallbacks callbacks;
    callbacks.onStatusChange = [current](RealtimeStatus status) {
        if (auto *self = current())
            self->onClientStatus(status);
    };
    callbacks.onTokenRefused = [current] {
        // Only asks for a token. If the source then announces a different one, onTokenChanged
        // decides whether to reconnect.
        if (auto *self = current(); self && self->deps_.tokens)
            self->deps_.tokens->requestFreshToken();
    };
    return callbacks;
}

// Captures generation_ as it stands at the call, so connect advances the number before making
// forwarders. Handlers are looked up at delivery, which lets later ones join without touching the
// client.
void RealtimeManagerImpl::forwardEventTo(RealtimeClient &client, const QString &event) {
    clientForwarders_.push_back(client.onEvent(
        event, [self = QPointer(this), generation = generation_, event](const QJsonValue &data, const WsEnvelope &frame) {
            if (!self || self->generation_ != generation)
                return;
            const auto it = self->eventHandlers_.find(event);
            if (it != self->eventHandlers_.end())
                it->second.notify(data, frame);
        }));
}

void RealtimeManagerImpl::connect(RealtimeConnectOptions options) {
    if (!client_) {
        if (!deps_.createClient)
            return;
        // Advanced before the factory runs, so a callback made during creation already carries the
        // current number.
        const quint64 generation = ++generation_;
        client_ = deps_.createClient(callbacksFor(generation));
        if (!client_)
            return;
        for (const auto &[event, handlers] : eventHandlers_)
            forwardEventTo(*client_, event);
        // A new client knows nothing of earlier state changes, so it is told the stored state
        // before it opens.
        client_->setAppState(appState_);
    }
    // Recorded before opening, so a later change signal for this same token does not force another
    // connection.
    if (deps_.tokens)
        knownToken_ = deps_.tokens->accessToken();
    client_->connect(options);
}

void RealtimeManagerImpl::close(const QString &reason) {
    // Every reason other than "background" is reported as "logout".
    const QString cancelReason = reason == u"background" ? reason : u"logout"_s;
    // Cancelled first, so a delayed pass cannot trigger the routes again after they are cancelled
    // below.
    resyncThrottle_.cancel();
    for (auto &[id, route] : routes_) {
        route->machine->cancel(cancelReason);
        route->fullPending = false;
    }
    // Listeners run while the client still exists and before the status becomes Closed.
    cancelListeners_.notify(cancelReason);
    // Dropping first silences the client's own callbacks, so Closed is announced once, by the next
    // line, even when there was no client.
    dropClient();
    setStatus(RealtimeStatus::Closed);
}

void RealtimeManagerImpl::dropClient() {
    if (!client_)
        return;
    // The number is advanced and client_ emptied before close() is called, so code that close()
    // calls back into finds no current client and cannot use the one going away.
    ++generation_;
    clientForwarders_.clear();
    // A shared pointer makes the posted closure copyable; the client is destroyed with the last
    // copy.
    std::shared_ptr<RealtimeClient> dropped(std::move(client_));
    dropped->close();
    // We may be inside one of its callbacks: let it unwind before it goes.
    postToEventLoop([dropped] {});
}

// The state is stored even without a client, for connect to hand to the next one.
void RealtimeManagerImpl::setAppState(AppState state) {
    appState_ = state;
    if (client_)
        client_->setAppState(state);
}

void RealtimeManagerImpl::onAppStateChanged(AppState state) {
    // Before the first connect and after close, a return to the foreground only records the state
    // and does not open a line.
    const bool signedIn = client_ && status_ != RealtimeStatus::Closed && status_ != RealtimeStatus::Idle;
    if (state == AppState::Foreground && signedIn) {
        connect({.force = true});
        setAppState(state);
        requestResync();
        return;
    }
    setAppState(state);
}

void RealtimeManagerImpl::onTokenChanged() {
    // No null check is needed: this slot is connected only when deps_.tokens is set.
    const QString token = deps_.tokens->accessToken();
    if (token == knownToken_)
        return;
    knownToken_ = token;
    // Signing out is the lifecycle's call (close with "logout"). A line that
    // works keeps its socket (the service checked the token when it opened):
    // reconnecting would force a full resync and fail the pending acks. Only
    // a line down for want of a valid token takes the fresh one at once.
    if (client_ && !token.isEmpty() && client_->waitsForToken())
        client_->connect({.force = true});
}

QCoro::Task<RealtimeAck> RealtimeManagerImpl::sendEvent(QString event, QJsonValue data, SendEventOptions options) {
    // As this is a coroutine, the exception is kept in the task and reaches the caller when it
    // awaits, not at the call.
    if (!client_)
        throw RealtimeNotReadyError();
    QCoro::Task<RealtimeAck> sending = client_->sendEvent(std::move(event), std::move(data), options);
    co_return co_await std::move(sending);
}

Subscription RealtimeManagerImpl::onEvent(const QString &event, RealtimeEventHandler handler) {
    auto [it, added] = eventHandlers_.try_emplace(event);
    const quint64 id = it->second.add(std::move(handler));
    // Only a name seen for the first time needs a forwarder. With no client yet, connect adds
    // forwarders for all known names.
    if (added && client_)
        forwardEventTo(*client_, event);
    return Subscription([self = QPointer(this), event, id] {
        if (!self)
            return;
        const auto found = self->eventHandlers_.find(event);
        if (found != self->eventHandlers_.end())
            found->second.remove(id);
    });
}

void RealtimeManagerImpl::onClientStatus(RealtimeStatus status) {
    // Read before setStatus overwrites it. Stale to Ready only retries waiting machines; Closed to
    // Ready also asks for a resync.
    const RealtimeStatus previous = status_;
    setStatus(status);
    if (status != RealtimeStatus::Ready)
        return;
    retryNow();
    // Ready after "stale" is a recovered silence, not a reconnection: nothing
    // was missed that a resync would fetch.
    if (previous != RealtimeStatus::Stale)
        resyncThrottle_.call();
}

void RealtimeManagerImpl::setStatus(RealtimeStatus status) {
    if (status == status_)
        return;
    // The new value is in place before listeners run, so one that asks for the status gets the
    // same value it was passed.
    const RealtimeStatus previous = std::exchange(status_, status);
    track(u"chat_ws_status_change"_s,
          {{u"ws_status"_s, realtimeStatusName(status)}, {u"prev_status"_s, realtimeStatusName(previous)}});
    statusListeners_.notify(status);
}

void RealtimeManagerImpl::retryNow() {
    // Retrying may remove routes and destroy their machines, so the loop walks a copy of weak
    // pointers and skips those that have become null.
    std::vector<QPointer<ForwardSyncMachine>> machines;
    for (auto &[id, route] : routes_)
        machines.emplace_back(route->machine.get());
    for (const auto &machine : machines) {
        if (machine)
            machine->retryNow();
    }
    retryNowListeners_.notify();
}

// Waiting machines retry at once, while the pass over all routes waits on the throttler.
void RealtimeManagerImpl::requestResync() {
    retryNow();
    resyncThrottle_.call();
}

void RealtimeManagerImpl::runResync() {
    // Machines may be added or removed by what their attempts call.
    std::vector<quint64> ids;
    for (const auto &[id, route] : routes_)
        ids.push_back(id);
    // With ids 1, 2 and 3, if triggering 1 removes 2, the lookup skips 2 and 3 still runs; a route
    // added meanwhile waits for a later pass.
    for (quint64 id : ids) {
        if (const auto it = routes_.find(id); it != routes_.end())
            triggerMachine(*it->second, u"resync"_s);
    }
    // Tells listeners that the routes have been triggered, not that their attempts have finished.
    resyncPassListeners_.notify();
}

void RealtimeManagerImpl::triggerMachine(Route &route, const QString &trigger) {
    // Set before the trigger, since an attempt may start inside it and reads the flag. Nothing of
    // the route is touched afterwards, as that attempt may erase it.
    if (trigger == u"resync")
        route.fullPending = true;
    route.machine->trigger(trigger);
}

// Names need not be unique: each route subscribed under this name is triggered.
void RealtimeManagerImpl::triggerRoute(const QString &route, const QString &trigger) {
    std::vector<quint64> ids;
    for (const auto &[id, entry] : routes_) {
        if (entry->name == route)
            ids.push_back(id);
    }
    for (quint64 id : ids) {
        if (const auto it = routes_.find(id); it != routes_.end())
            triggerMachine(*it->second, trigger);
    }
}

Subscription RealtimeManagerImpl::subscribeResync(ResyncRun run, const QString &name) {
    const quint64 id = ++lastRouteId_;
    auto route = std::make_unique<Route>();
    route->name = name;
    // Stays valid when the unique_ptr moves into the map, because the Route itself does not move.
    Route *raw = route.get();
    ForwardSyncOptions options;
    options.clock = &clock_;
    options.maxAttempts = maxAttempts_;
    // Asked afresh each time, so it follows the current status; once the manager is gone the
    // answer is no.
    options.canAttempt = [self = QPointer(this)] { return self && self->canAttemptSync(); };
    options.run = [raw, run](QString, int attempt) {
        // The attempt consumes the flag; the machine (and so `raw`) is alive
        // whenever it starts an attempt.
        return runRoute(run, {attempt, std::exchange(raw->fullPending, false)}, raw->name);
    };
    options.onRecovered = [self = QPointer(this), name](const ForwardSyncRecovery &r) {
        if (self)
            self->track(u"chat_message_sync_recovered"_s, {{u"route"_s, name},
                                                            {u"trigger"_s, r.trigger},
                                                            {u"attempts"_s, r.attempts},
                                                            {u"elapsed_ms"_s, r.elapsedMs}});
    };
    options.onAbandoned = [self = QPointer(this), name](const ForwardSyncAbandonment &a) {
        if (!self)
            return;
        QVariantMap properties{{u"route"_s, name},
                               {u"reason"_s, a.reason},
                               {u"attempts"_s, a.attempts},
                               {u"elapsed_ms"_s, a.elapsedMs}};
        properties.insert(errorProperties(a.lastError));
        self->track(u"chat_message_sync_abandoned"_s, properties);
    };
    route->machine = createForwardSyncMachine(std::move(options));
    routes_.emplace(id, std::move(route));
    return Subscription([self = QPointer(this), id] {
        if (!self)
            return;
        // Looked up by id rather than through a kept pointer, so a route already removed is simply
        // not found.
        const auto it = self->routes_.find(id);
        if (it == self->routes_.end())
            return;
        it->second->machine->stop(u"leave"_s);
        // Safe even from inside the route's own attempt: the machine touches
        // nothing of itself once `run` has returned.
        self->routes_.erase(it);
    });
}

bool RealtimeManagerImpl::canAttemptSync() const {
    // A stale line still counts as live. Without a network check the network is taken as up; Ready
    // with the network known to be down gives false.
    const bool live = status_ == RealtimeStatus::Ready || status_ == RealtimeStatus::Stale;
    return live && !(deps_.isNetworkKnownDown && deps_.isNetworkKnownDown());
}

// Stored for routes subscribed later and passed on to the machines that already exist.
void RealtimeManagerImpl::configureResync(std::optional<int> maxAttempts) {
    maxAttempts_ = maxAttempts;
    for (auto &[id, route] : routes_)
        route->machine->setMaxAttempts(maxAttempts);
}

void RealtimeManagerImpl::track(const QString &event, const QVariantMap &properties) const {
    if (deps_.track)
        deps_.track(event, properties);
}

RealtimeManager::RealtimeManager(RealtimeManagerDeps deps)
    : impl_(std::make_unique<RealtimeManagerImpl>(std::move(deps))) {}
// Defaulted here because destroying the unique_ptr needs the complete RealtimeManagerImpl type.
RealtimeManager::~RealtimeManager() = default;

void RealtimeManager::connect(RealtimeConnectOptions options) { impl_->connect(options); }
void RealtimeManager::close(const QString &reason) { impl_->close(reason); }
RealtimeStatus RealtimeManager::getStatus() const { return impl_->status(); }
void RealtimeManager::setAppState(AppState state) { impl_->setAppState(state); }

Subscription RealtimeManager::subscribeStatus(std::function<void(RealtimeStatus)> listener) {
    return impl_->add(&RealtimeManagerImpl::statusListeners_, std::move(listener));
}
Subscription RealtimeManager::subscribeRetryNow(std::function<void()> listener) {
    return impl_->add(&RealtimeManagerImpl::retryNowListeners_, std::move(listener));
}
Subscription RealtimeManager::subscribeResyncPass(std::function<void()> listener) {
    return impl_->add(&RealtimeManagerImpl::resyncPassListeners_, std::move(listener));
}
Subscription RealtimeManager::subscribeCancel(std::function<void(const QString &)> listener) {
    return impl_->add(&RealtimeManagerImpl::cancelListeners_, std::move(listener));
}
Subscription RealtimeManager::onEvent(const QString &event, RealtimeEventHandler handler) {
    return impl_->onEvent(event, std::move(handler));
}
QCoro::Task<RealtimeAck> RealtimeManager::sendEvent(QString event, QJsonValue data, SendEventOptions options) {
    return impl_->sendEvent(std::move(event), std::move(data), options);
}
Subscription RealtimeManager::subscribeResync(ResyncRun run, const QString &route) {
    return impl_->subscribeResync(std::move(run), route);
}
void RealtimeManager::triggerRoute(const QString &route, const QString &trigger) { impl_->triggerRoute(route, trigger); }
void RealtimeManager::requestResync() { impl_->requestResync(); }
// Wakes waiting machines but, unlike requestResync, asks for no resync pass.
void RealtimeManager::notifySendSucceeded() { impl_->retryNow(); }
bool RealtimeManager::canAttemptSync() const { return impl_->canAttemptSync(); }
void RealtimeManager::configureResync(std::optional<int> maxAttempts) { impl_->configureResync(maxAttempts); }
std::optional<int> RealtimeManager::getSyncMaxAttempts() const { return impl_->maxAttempts(); }

} // namespace plix
