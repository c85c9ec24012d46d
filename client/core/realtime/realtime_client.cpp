/*
 * Keeps one realtime line open and matches sent events with their answers. open() checks the
 * token, creates a socket and attaches it; receive() then sorts frames into ready, event, ack and
 * nack. Lost, silent or never-ready lines are dropped, their pending sends are rejected, and
 * scheduleReconnect() arms the next open(). Callbacks and listeners may call back into the client,
 * so state is settled before they run, and code that goes on afterwards checks that the line is
 * still the same.
 */
#include "core/realtime/realtime_client.h"

#include "core/async/deferred.h"
#include "core/realtime/access_token_check.h"
#include "core/realtime/frame_id.h"
#include "core/realtime/listener_set.h"
#include "core/realtime/realtime_errors.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_log.h"
#include "core/realtime/realtime_timing.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>

#include <unordered_map>

using namespace Qt::StringLiterals;
namespace timing = plix::realtime_timing;

namespace plix {
namespace {

// Keeps exceptions from a callback out of the client, so the state change around the call runs to
// its end. The empty test applies only to callables that convert to bool, such as std::function; a
// capturing lambda has no such test and is called directly.
template<typename F, typename... Args>
void callGuarded(const F &callback, const char *what, const Args &...args) {
    if constexpr (requires { static_cast<bool>(callback); }) {
        if (!callback)
            return;
    }
    try {
        callback(args...);
    } catch (const Error &error) {
        // Only the name: a message might quote what the event carried.
        qCWarning(lcRealtime).noquote() << "realtime" << what << "callback threw" << error.name();
    } catch (...) {
        qCWarning(lcRealtime, "realtime %s callback threw", what);
    }
}

} // namespace

// Does the work behind RealtimeClient. Being a QObject, it can be the context of timer and socket
// connections and the target of the QPointer that subscriptions hold.
class RealtimeClientImpl final : public QObject {
public:
    explicit RealtimeClientImpl(RealtimeClientConfig config);
    ~RealtimeClientImpl() override;

    void connect(RealtimeConnectOptions options);
    void close();
    RealtimeStatus status() const { return status_; }
    bool waitsForToken() const { return waitsForToken_; }
    void setAppState(AppState state);
    QCoro::Task<RealtimeAck> sendEvent(QString event, QJsonValue data, SendEventOptions options);
    Subscription onEvent(const QString &event, RealtimeEventHandler handler);
    Subscription onStatusChange(std::function<void(RealtimeStatus)> listener);

private:
    // One sent event waiting for its answer. The deadline is on the monotonic clock, so a change
    // of the wall time neither expires it early nor extends it.
    struct PendingAck {
        Deferred<RealtimeAck> result;
        qint64 deadlineMs;
    };

    void open();
    QUrl buildUrl() const;
    void attach(RealtimeSocket *socket);
    RealtimeSocket *detach();
    void discardSocket();
    void onSocketClosed(int code);
    void scheduleReconnect();
    void stopLineTimers();
    void stopAllTimers();

    void receive(RealtimeSocket *socket, const QString &text);
    void onReady(const WsEnvelope &frame);
    void onPushedEvent(const WsEnvelope &frame);
    void dispatch(const WsEnvelope &frame);
    void settleAck(const WsEnvelope &frame);
    void settleNack(const WsEnvelope &frame);

    bool sendFrame(const QString &text);
    void sendPing();
    void checkLiveness();

    std::optional<PendingAck> takePending(const QString &id);
    void failAllPending();
    void expirePending();
    void armAckTimer();

    void setStatus(RealtimeStatus status);

    RealtimeClientConfig config_;
    Clock &clock_;
    RealtimeStatus status_ = RealtimeStatus::Idle;
    // Not owned: a socket is given up by closing it and may delete itself, which sets this to
    // null.
    QPointer<RealtimeSocket> socket_;
    // Set by close() and the destructor, cleared by connect(). While it is set, no reconnect is
    // scheduled or carried out.
    bool closedByClient_ = false;
    // True after a missing, malformed or refused token, until open() gets one that passes the
    // check.
    bool waitsForToken_ = false;
    int reconnectAttempt_ = 0;
    std::unique_ptr<Timer> heartbeatTimer_;
    std::unique_ptr<Timer> reconnectTimer_;
    // Bounds the wait for "ready": a line that opens and then says nothing
    // would otherwise stay "connecting" for ever.
    std::unique_ptr<Timer> openingTimer_;
    std::unique_ptr<Timer> livenessTimer_;
    // One timer for every pending ack, armed for the earliest deadline.
    std::unique_ptr<Timer> ackTimer_;
    // Both thresholds are replaced on "ready" by values derived from the heartbeat interval in
    // use.
    qint64 staleThresholdMs_ = timing::kInitialStaleThresholdMs;
    qint64 deadThresholdMs_ = timing::kInitialDeadThresholdMs;
    quint64 pingCounter_ = 0;
    // Monotonic time of the last incoming text, readable or not; returning to the foreground also
    // refreshes it.
    qint64 lastReceivedMs_ = 0;
    AppState appState_ = AppState::Foreground;
    std::unordered_map<QString, PendingAck> pending_;
    // Belongs to the client and not to a line, so subscriptions survive reconnects.
    std::unordered_map<QString, ListenerSet<QJsonValue, WsEnvelope>> handlers_;
    ListenerSet<RealtimeStatus> statusListeners_;
};

RealtimeClientImpl::RealtimeClientImpl(RealtimeClientConfig config)
    : config_(std::move(config)), clock_(config_.clock ? *config_.clock : SystemClock::instance()) {
    heartbeatTimer_ = clock_.createTimer(this);
    heartbeatTimer_->setSingleShot(false);
    QObject::connect(heartbeatTimer_.get(), &Timer::timeout, this, [this] { sendPing(); });
    livenessTimer_ = clock_.createTimer(this);
    livenessTimer_->setSingleShot(false);
    QObject::connect(livenessTimer_.get(), &Timer::timeout, this, [this] { checkLiveness(); });
    reconnectTimer_ = clock_.createTimer(this);
    QObject::connect(reconnectTimer_.get(), &Timer::timeout, this, [this] {
        if (!closedByClient_)
            open();
    });
    openingTimer_ = clock_.createTimer(this);
    QObject::connect(openingTimer_.get(), &Timer::timeout, this, [this] {
        qCInfo(lcRealtime, "realtime line not ready in time; reconnecting");
        // Must come before the scheduling, because discarding stops the reconnect timer too.
        discardSocket();
        scheduleReconnect();
    });
    ackTimer_ = clock_.createTimer(this);
    QObject::connect(ackTimer_.get(), &Timer::timeout, this, [this] { expirePending(); });
}

// Pending sends are rejected, but the status is left alone, so listeners are not called during
// destruction.
RealtimeClientImpl::~RealtimeClientImpl() {
    closedByClient_ = true;
    stopAllTimers();
    if (RealtimeSocket *socket = detach())
        socket->close(1000, u"client closed"_s);
    failAllPending();
}

void RealtimeClientImpl::connect(RealtimeConnectOptions options) {
    // Connecting also covers the pause before a retry, so a plain connect() does not shorten that
    // wait. With force, the line or the wait is dropped and a new attempt starts at once.
    const bool active = status_ == RealtimeStatus::Connecting || status_ == RealtimeStatus::Ready
        || status_ == RealtimeStatus::Stale;
    if (!options.force && active)
        return;
    if (options.force)
        discardSocket();
    closedByClient_ = false;
    reconnectAttempt_ = 0;
    open();
}

void RealtimeClientImpl::close() {
    closedByClient_ = true;
    stopAllTimers();
    // Detached before it is closed, so the socket's own ending cannot come back through
    // onSocketClosed().
    RealtimeSocket *socket = detach();
    failAllPending();
    if (socket)
        socket->close(1000, u"client closed"_s);
    setStatus(RealtimeStatus::Closed);
}

// Starts one attempt, from connect() or the reconnect timer. Without a usable token it ends in
// Closed and arms no timer, so nothing happens until connect() is called again.
void RealtimeClientImpl::open() {
    reconnectTimer_->stop();
    if (socket_)
        discardSocket();
    const QString token = config_.getAccessToken ? config_.getAccessToken() : QString();
    if (token.isEmpty()) {
        waitsForToken_ = true;
        setStatus(RealtimeStatus::Closed);
        return;
    }
    if (const QString problem = accessTokenProblem(token); !problem.isEmpty()) {
        qCWarning(lcRealtime).noquote() << "not connecting:" << problem;
        waitsForToken_ = true;
        setStatus(RealtimeStatus::Closed);
        return;
    }
    waitsForToken_ = false;
    const QStringList protocols{WS_SUBPROTOCOL.toString(), WS_BEARER_PREFIX.toString() + token};
    RealtimeSocket *socket = config_.socketFactory ? config_.socketFactory(buildUrl(), protocols) : nullptr;
    if (!socket) {
        qCWarning(lcRealtime, "no socket could be created; retrying later");
        // Armed before the status is announced: a listener that closes the client or forces a new
        // connection then stops this timer too. In the other order, a late retry could replace the
        // line the listener had just opened.
        scheduleReconnect();
        setStatus(RealtimeStatus::Connecting);
        return;
    }
    // The socket is attached and its timeout is running before listeners hear of it, so a close()
    // from a listener finds everything it has to undo.
    attach(socket);
    openingTimer_->start(timing::kOpeningTimeoutMs);
    setStatus(RealtimeStatus::Connecting);
    // A status listener may have closed or replaced the line meanwhile.
    if (socket_ == socket)
        socket->open();
}

// Runs for each attempt, so a changed endpoint takes effect on the next reconnect. The query
// starts from the endpoint's own items, which setQuery() would otherwise drop.
QUrl RealtimeClientImpl::buildUrl() const {
    QUrl url = config_.wsUrl ? config_.wsUrl() : QUrl();
    QUrlQuery query(url);
    if (!config_.clientType.isEmpty())
        query.addQueryItem(u"clientType"_s, config_.clientType);
    if (config_.imBigOctopus)
        query.addQueryItem(u"imBigOctopus"_s, u"1"_s);
    url.setQuery(query);
    return url;
}

void RealtimeClientImpl::attach(RealtimeSocket *socket) {
    socket_ = socket;
    // Each handler checks identity: a replaced socket's late signals are void.
    QObject::connect(socket, &RealtimeSocket::messageReceived, this, [this, socket](const QString &text) {
        if (socket == socket_)
            receive(socket, text);
    });
    QObject::connect(socket, &RealtimeSocket::closed, this, [this, socket](int code, const QString &) {
        if (socket == socket_)
            onSocketClosed(code);
    });
}

// Lets go of the socket and hands it to the caller, who must close it unless it has already ended.
// Its signals no longer reach this client.
RealtimeSocket *RealtimeClientImpl::detach() {
    RealtimeSocket *socket = socket_.data();
    socket_.clear();
    if (socket)
        QObject::disconnect(socket, nullptr, this, nullptr);
    return socket;
}

// Drops the line without changing the status or planning a new one; callers do that afterwards,
// since stopAllTimers() would cancel a retry armed earlier.
void RealtimeClientImpl::discardSocket() {
    RealtimeSocket *socket = detach();
    stopAllTimers();
    failAllPending();
    if (socket)
        socket->close(1000, u"client discarded"_s);
}

void RealtimeClientImpl::onSocketClosed(int code) {
    qCInfo(lcRealtime, "realtime socket closed (code %d)", code);
    detach();
    failAllPending();
    stopLineTimers();
    if (closedByClient_) {
        setStatus(RealtimeStatus::Closed);
        return;
    }
    // The retry is armed even when the token was refused; that attempt asks the token source again
    // and so picks up a token renewed meanwhile.
    scheduleReconnect();
    setStatus(RealtimeStatus::Connecting);
    // Listeners have just run and may have closed the client or opened another line. The refusal
    // then concerns a line that no longer matters and is not reported.
    if (code == kUpgradeUnauthorizedCode && socket_.isNull() && !closedByClient_) {
        waitsForToken_ = true;
        callGuarded(config_.callbacks.onTokenRefused, "token refused");
    }
}

void RealtimeClientImpl::scheduleReconnect() {
    if (closedByClient_)
        return;
    // The counter is read before it is raised, so the first retry after a "ready" or a connect()
    // uses step 0, the next one step 1.
    const qint64 delay = timing::reconnectDelayMs(reconnectAttempt_);
    ++reconnectAttempt_;
    reconnectTimer_->start(delay);
}

void RealtimeClientImpl::stopLineTimers() {
    openingTimer_->stop();
    heartbeatTimer_->stop();
    livenessTimer_->stop();
}

// Leaves out the ack timer, which failAllPending() stops together with the entries it serves.
void RealtimeClientImpl::stopAllTimers() {
    stopLineTimers();
    reconnectTimer_->stop();
}

// Incoming text proves the line alive before it is parsed, so even an unreadable frame ends Stale.
// Frames of an unknown type are ignored.
void RealtimeClientImpl::receive(RealtimeSocket *socket, const QString &text) {
    lastReceivedMs_ = clock_.monotonicMs();
    if (status_ == RealtimeStatus::Stale) {
        setStatus(RealtimeStatus::Ready);
        // A status listener may have replaced the line; the text then belongs to the old one and
        // is dropped.
        if (socket != socket_)
            return;
    }
    const std::optional<WsEnvelope> frame = readWsEnvelope(text);
    if (!frame)
        return;
    if (frame->type == u"ready")
        onReady(*frame);
    else if (frame->type == u"event")
        onPushedEvent(*frame);
    else if (frame->type == u"ack")
        settleAck(*frame);
    else if (frame->type == u"nack")
        settleNack(*frame);
}

// The retry counter is reset here and not when the socket opens, so lines that open but never
// become ready keep moving along the delay steps.
void RealtimeClientImpl::onReady(const WsEnvelope &frame) {
    reconnectAttempt_ = 0;
    openingTimer_->stop();
    const std::optional<WsReadyData> ready = readWsReadyData(frame.data);
    const qint64 interval = timing::heartbeatIntervalFrom(ready ? ready->heartbeatIntervalMs : QJsonValue());
    heartbeatTimer_->start(interval);
    deadThresholdMs_ = timing::deadThresholdFor(interval);
    staleThresholdMs_ = timing::staleThresholdFor(interval);
    livenessTimer_->start(timing::kLivenessCheckPeriodMs);
    // Pings carry the app state, so the service learns at once that this line starts in the
    // background instead of after the first interval.
    if (appState_ == AppState::Background)
        sendPing();
    // Announced last, so a listener that sends an event right away finds the heartbeat and
    // liveness checks running.
    setStatus(RealtimeStatus::Ready);
}

void RealtimeClientImpl::onPushedEvent(const WsEnvelope &frame) {
    if (frame.event.isEmpty())
        return;
    // Acknowledged before anything reads the data: a record we cannot read
    // must not be pushed again and again.
    if (!frame.msgId.isNull() && config_.acknowledgedOnReceipt.contains(frame.event))
        sendFrame(writeAckFrame(makeFrameId(clock_.wallMs()), clock_.wallMs(), frame.msgId));
    if (config_.acceptsEvent) {
        // A filter that throws leaves this false, and the event is dropped, though it may already
        // have been acknowledged.
        bool accepted = false;
        callGuarded([&] { accepted = config_.acceptsEvent(frame); }, "event filter");
        if (!accepted)
            return;
    }
    dispatch(frame);
}

// notify() works on a copy of the list, so a handler may cancel its own subscription, and even
// erase this map entry, while it runs.
void RealtimeClientImpl::dispatch(const WsEnvelope &frame) {
    const auto it = handlers_.find(frame.event);
    if (it != handlers_.end())
        it->second.notify(frame.data, frame);
}

void RealtimeClientImpl::settleAck(const WsEnvelope &frame) {
    if (frame.ackId.isNull())
        return;
    // The entry is removed before it is settled, so a repeated answer, or one arriving after the
    // timeout, finds nothing and is ignored.
    std::optional<PendingAck> pending = takePending(frame.ackId);
    if (!pending)
        return;
    // An ack with unreadable data still counts as success and resolves with the default values.
    RealtimeAck ack;
    if (const std::optional<WsAckData> data = readWsAckData(frame.data)) {
        ack.seq = data->seq;
        ack.ts = data->ts;
    }
    pending->result.resolve(ack);
}

void RealtimeClientImpl::settleNack(const WsEnvelope &frame) {
    if (frame.ackId.isNull())
        return;
    std::optional<PendingAck> pending = takePending(frame.ackId);
    if (!pending)
        return;
    const std::optional<WsNackData> nack = readWsNackData(frame.data);
    pending->result.reject(nack ? RealtimeNackError(nack->code, nack->message)
                                : RealtimeNackError(u"UNKNOWN"_s, QString()));
}

// False without a socket or when the socket refuses the text. Pings and receipts ignore the
// result; sendEvent() turns it into an error.
bool RealtimeClientImpl::sendFrame(const QString &text) {
    return socket_ && socket_->send(text);
}

void RealtimeClientImpl::sendPing() {
    ++pingCounter_;
    const qint64 now = clock_.wallMs();
    sendFrame(writePingFrame(makeFrameId(now), now, pingCounter_, appStateName(appState_)));
}

// Compares the silence with both limits, the dead one first. With limits of 30 s and 60 s, for
// example, 30000 ms changes nothing, 30001 ms means Stale and 60001 ms drops the line. The way
// back from Stale is in receive().
void RealtimeClientImpl::checkLiveness() {
    if (status_ != RealtimeStatus::Ready && status_ != RealtimeStatus::Stale)
        return;
    if (appState_ == AppState::Background && !config_.livenessInBackground)
        return;
    const qint64 silence = clock_.monotonicMs() - lastReceivedMs_;
    if (silence > deadThresholdMs_) {
        qCInfo(lcRealtime, "realtime line silent for %lld ms; reconnecting", silence);
        discardSocket();
        scheduleReconnect();
        setStatus(RealtimeStatus::Connecting);
    } else if (silence > staleThresholdMs_) {
        setStatus(RealtimeStatus::Stale);
    }
}

void RealtimeClientImpl::setAppState(AppState state) {
    if (state == appState_)
        return;
    appState_ = state;
    // Silence gathered in the background may have gone unchecked. Counting from now keeps the next
    // check from dropping the line before it has had time to speak.
    if (state == AppState::Foreground)
        lastReceivedMs_ = clock_.monotonicMs();
    if (status_ == RealtimeStatus::Ready || status_ == RealtimeStatus::Stale)
        sendPing();
}

// Completes with the service's ack or fails with a nack, a timeout or the loss of the line. Events
// are not queued: in any status but Ready, Stale included, the call fails at once.
QCoro::Task<RealtimeAck> RealtimeClientImpl::sendEvent(QString event, QJsonValue data, SendEventOptions options) {
    if (status_ != RealtimeStatus::Ready || !socket_)
        throw RealtimeNotReadyError();
    const qint64 now = clock_.wallMs();
    const QString id = makeFrameId(now);
    // Missing, zero and negative timeouts all fall back to the default; 250 stays 250 ms.
    const qint64 timeout = options.timeoutMs.value_or(0) > 0 ? *options.timeoutMs : timing::kDefaultAckTimeoutMs;
    const Deferred<RealtimeAck> result;
    // Registered before sending, so an answer that arrives during the send already finds its
    // entry.
    pending_.emplace(id, PendingAck{result, clock_.monotonicMs() + timeout});
    armAckTimer();
    if (!sendFrame(writeEventFrame(id, now, event, data))) {
        // Nothing will await this result, so the entry goes before its deadline could reject it.
        takePending(id);
        throw RealtimeDisconnectedError();
    }
    // Only the shared result is touched from here on: the client may be gone.
    co_return co_await result;
}

// Removes and returns the entry, then arms the timer again, because the removed deadline may have
// been the earliest.
std::optional<RealtimeClientImpl::PendingAck> RealtimeClientImpl::takePending(const QString &id) {
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return std::nullopt;
    PendingAck pending = std::move(it->second);
    pending_.erase(it);
    armAckTimer();
    return pending;
}

void RealtimeClientImpl::failAllPending() {
    // The map is emptied before any rejection. A waiter resumed by one may send again, which must
    // not alter the map being walked or get its new entry rejected.
    auto failed = std::exchange(pending_, {});
    ackTimer_->stop();
    for (auto &[id, pending] : failed)
        pending.result.reject(RealtimeDisconnectedError());
}

void RealtimeClientImpl::expirePending() {
    const qint64 now = clock_.monotonicMs();
    std::vector<PendingAck> expired;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // A deadline equal to now has expired; otherwise the timer would be armed again with a
        // delay of 0.
        if (it->second.deadlineMs <= now) {
            expired.push_back(std::move(it->second));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    armAckTimer();
    // Rejected from a local list after the map and timer are settled, since resumed waiters may
    // call back into the client.
    for (PendingAck &pending : expired)
        pending.result.reject(RealtimeTimeoutError());
}

// With deadlines at 5000 and 8000 and the clock at 4200, the timer is set to 800 ms. A deadline
// already past gives 0, not a negative delay.
void RealtimeClientImpl::armAckTimer() {
    if (pending_.empty()) {
        ackTimer_->stop();
        return;
    }
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const auto &[id, pending] : pending_)
        earliest = qMin(earliest, pending.deadlineMs);
    ackTimer_->start(qMax<qint64>(0, earliest - clock_.monotonicMs()));
}

// The new value is stored before anyone is told, so status() agrees with the value a listener
// receives. Setting the current status again is silent.
void RealtimeClientImpl::setStatus(RealtimeStatus status) {
    if (status == status_)
        return;
    status_ = status;
    callGuarded(config_.callbacks.onStatusChange, "status", status);
    statusListeners_.notify(status);
}

Subscription RealtimeClientImpl::onEvent(const QString &event, RealtimeEventHandler handler) {
    const quint64 id = handlers_[event].add(std::move(handler));
    // The QPointer lets a subscription outlive the client. An event's entry is erased with its
    // last handler, so unused names do not pile up in the map.
    return Subscription([self = QPointer(this), event, id] {
        if (!self)
            return;
        const auto it = self->handlers_.find(event);
        if (it == self->handlers_.end())
            return;
        it->second.remove(id);
        if (it->second.isEmpty())
            self->handlers_.erase(it);
    });
}

Subscription RealtimeClientImpl::onStatusChange(std::function<void(RealtimeStatus)> listener) {
    const quint64 id = statusListeners_.add(std::move(listener));
    return Subscription([self = QPointer(this), id] {
        if (self)
            self->statusListeners_.remove(id);
    });
}

// The public class only forwards to the implementation, whose lifetime it controls: destroying it
// closes the line and rejects the pending sends.
RealtimeClient::RealtimeClient(RealtimeClientConfig config)
    : impl_(std::make_unique<RealtimeClientImpl>(std::move(config))) {}

RealtimeClient::~RealtimeClient() = default;

void RealtimeClient::connect(RealtimeConnectOptions options) {
    impl_->connect(options);
}

void RealtimeClient::close() {
    impl_->close();
}

RealtimeStatus RealtimeClient::getStatus() const {
    return impl_->status();
}

bool RealtimeClient::waitsForToken() const {
    return impl_->waitsForToken();
}

void RealtimeClient::setAppState(AppState state) {
    impl_->setAppState(state);
}

QCoro::Task<RealtimeAck> RealtimeClient::sendEvent(QString event, QJsonValue data, SendEventOptions options) {
    return impl_->sendEvent(std::move(event), std::move(data), options);
}

Subscription RealtimeClient::onEvent(const QString &event, RealtimeEventHandler handler) {
    return impl_->onEvent(event, std::move(handler));
}

Subscription RealtimeClient::onStatusChange(std::function<void(RealtimeStatus)> listener) {
    return impl_->onStatusChange(std::move(listener));
}

std::unique_ptr<RealtimeClient> createRealtimeClient(RealtimeClientConfig config) {
    return std::make_unique<RealtimeClient>(std::move(config));
}

} // namespace plix
