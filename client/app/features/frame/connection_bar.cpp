/*
 * Turns the line status, the known network state and the time since the line went down into one of
 * four bar states. The setters and signals only adjust downSinceMs_ and retried_, then call
 * update(), which picks the state and arms a single timer for the next threshold.
 */
#include "app/features/frame/connection_bar.h"

#include "core/http/network_watch.h"
#include "core/time/clock.h"

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

bool lineDown(RealtimeStatus status) {
    return status == RealtimeStatus::Connecting || status == RealtimeStatus::Closed;
}

} // namespace

ConnectionBar::ConnectionBar(Clock &clock, NetworkWatch &network, std::function<void()> retry, QObject *parent)
    : QObject(parent), clock_(clock), network_(network), retry_(std::move(retry)), next_(clock.createTimer(this)) {
    connect(next_.get(), &Timer::timeout, this, &ConnectionBar::update);
    // Restarting the count keeps an outage of, say, 60 s from showing as unreachable the moment
    // the network is back.
    connect(&network_, &NetworkWatch::knownDownChanged, this, [this] {
        // A network that came back gets the line its own fresh try.
        if (!network_.isKnownDown() && downSinceMs_ >= 0) {
            downSinceMs_ = clock_.monotonicMs();
            retried_ = true;
        }
        update();
    });
}

ConnectionBar::~ConnectionBar() = default;

QString ConnectionBar::textKey() const {
    switch (state_) {
    case State::Connecting:
        return u"connection.connecting"_s;
    case State::WaitingForNetwork:
        return u"connection.waitingForNetwork"_s;
    case State::Unreachable:
        return u"connection.unreachable"_s;
    case State::Hidden:
        break;
    }
    return {};
}

// Only the first down status sets the start time; going from Closed to Connecting and back keeps
// the count running.
void ConnectionBar::setLineStatus(RealtimeStatus status) {
    line_ = status;
    // "Stale" is a quiet line that still has its socket: nothing to say yet.
    if (!lineDown(status)) {
        downSinceMs_ = -1;
        retried_ = false;
    } else if (downSinceMs_ < 0) {
        downSinceMs_ = clock_.monotonicMs();
    }
    update();
}

// The bar is updated before the callback runs, so Connecting shows at once and a full
// kUnreachableMs passes before Unreachable can return.
void ConnectionBar::retry() {
    if (!lineDown(line_))
        return;
    downSinceMs_ = clock_.monotonicMs();
    retried_ = true;
    update();
    if (retry_)
        retry_();
}

void ConnectionBar::update() {
    next_->stop();
    State next = State::Hidden;
    if (downSinceMs_ >= 0) {
        const qint64 down = clock_.monotonicMs() - downSinceMs_;
        if (network_.isKnownDown())
            next = State::WaitingForNetwork;
        else if (down >= kUnreachableMs)
            next = State::Unreachable;
        else if (down >= kGraceMs || retried_)
            next = State::Connecting;
        // Down for 400 ms, the timer gets 1100 ms to reach the grace limit; at 1500 ms it gets
        // 8500 ms more. WaitingForNetwork and Unreachable need no timer, as only an event ends
        // them.
        if (next == State::Hidden)
            next_->start(kGraceMs - down);
        else if (next == State::Connecting)
            next_->start(kUnreachableMs - down);
    }
    if (next == state_)
        return;
    state_ = next;
    emit changed();
}

} // namespace plix::app
