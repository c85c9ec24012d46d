/*
 * Runs registered callbacks once when an abort is requested. Controllers and signals share one
 * AbortState by shared pointer, while subscriptions hold it weakly and so never keep it alive. An
 * abort goes through detail::abortState(), which records the reason and then runs the callbacks;
 * anySignal() links several states by subscribing a new one to each source. Nothing here locks, so
 * a state and its users belong on one thread.
 */
#include "core/async/abort_signal.h"

#include "core/errors/error.h"

#include <QtCore/QObject>
#include <QtCore/QtDebug>

#include <map>

namespace plix {

namespace detail {

struct AbortState {
    bool aborted = false;
    std::exception_ptr reason;
    quint64 nextId = 1;
    // Keyed by subscription order; callbacks may unsubscribe others while the
    // abort runs, so dispatch takes them out one at a time.
    std::map<quint64, std::function<void()>> callbacks;
    // Subscriptions of a combined signal on its sources.
    std::vector<AbortSubscription> upstream;
};

namespace {

bool abortState(const std::shared_ptr<AbortState> &state, std::exception_ptr reason) {
    if (state->aborted)
        return false;
    // Flag and reason are set before any callback runs. A callback therefore sees the final
    // outcome, a nested abort() returns false, and subscribe() adds nothing, so the loop below
    // comes to an end.
    state->aborted = true;
    state->reason = reason ? std::move(reason) : std::make_exception_ptr(AbortError());
    // A combined state leaves all its sources here. The source callback that led to this call is
    // already out of its map, so erasing its id does nothing.
    state->upstream.clear();
    while (!state->callbacks.empty()) {
        // Holding the extracted node keeps the function alive while it runs, even if it resets its
        // own subscription.
        auto node = state->callbacks.extract(state->callbacks.begin());
        try {
            node.mapped()();
        } catch (...) {
            qWarning("An abort callback threw; the exception was dropped");
        }
    }
    return true;
}

// Holds a subscription for as long as its parent, the context object, lives.
class ContextSubscription final : public QObject {
public:
    explicit ContextSubscription(QObject *context) : QObject(context) {}
    AbortSubscription subscription;
};

} // namespace
} // namespace detail

AbortSubscription::AbortSubscription(std::weak_ptr<detail::AbortState> state, quint64 id)
    : state_(std::move(state)), id_(id) {}

AbortSubscription::AbortSubscription(AbortSubscription &&other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

AbortSubscription &AbortSubscription::operator=(AbortSubscription &&other) noexcept {
    if (this != &other) {
        // The callback held so far must go before its id is overwritten, or nothing could
        // unregister it any more.
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

AbortSubscription::~AbortSubscription() {
    reset();
}

// A second call finds an empty weak pointer and does nothing. Ids start at 1, so 0 never matches a
// callback.
void AbortSubscription::reset() {
    if (const auto state = state_.lock())
        state->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

bool AbortSubscription::isActive() const {
    const auto state = state_.lock();
    // Already false while the callback itself runs, since dispatch has taken it out of the map.
    return state && state->callbacks.contains(id_);
}

AbortSignal::AbortSignal(std::shared_ptr<detail::AbortState> state) : state_(std::move(state)) {}

AbortSignal AbortSignal::alreadyAborted(std::exception_ptr reason) {
    auto state = std::make_shared<detail::AbortState>();
    detail::abortState(state, std::move(reason));
    return AbortSignal(std::move(state));
}

bool AbortSignal::aborted() const {
    return state_ && state_->aborted;
}

std::exception_ptr AbortSignal::reason() const {
    return state_ ? state_->reason : std::exception_ptr();
}

void AbortSignal::throwIfAborted() const {
    if (aborted())
        std::rethrow_exception(state_->reason);
}

AbortSubscription AbortSignal::subscribe(std::function<void()> callback) const {
    if (!state_ || state_->aborted)
        return {};
    const quint64 id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return AbortSubscription(state_, id);
}

void AbortSignal::onAbort(QObject *context, std::function<void()> callback) const {
    if (!context || !state_ || state_->aborted)
        return;
    // The context owns the holder as a child, so deleting the context also destroys the
    // subscription and unregisters the callback.
    auto *holder = new detail::ContextSubscription(context);
    holder->subscription = subscribe([holder, callback = std::move(callback)] {
        // Scheduled before the call: the callback may delete the context, and
        // with it the holder.
        holder->deleteLater();
        callback();
    });
}

AbortController::AbortController() : state_(std::make_shared<detail::AbortState>()) {}

AbortSignal AbortController::signal() const {
    return AbortSignal(state_);
}

bool AbortController::aborted() const {
    return state_->aborted;
}

bool AbortController::abort(std::exception_ptr reason) {
    // The callbacks may destroy this controller.
    const auto state = state_;
    return detail::abortState(state, std::move(reason));
}

AbortSignal anySignal(const std::vector<AbortSignal> &sources) {
    // Checked before subscribing, because an aborted source would never call back. If several are
    // aborted, the first in the vector gives the reason.
    for (const auto &signal : sources) {
        if (signal.aborted())
            return AbortSignal::alreadyAborted(signal.reason());
    }
    auto combined = std::make_shared<detail::AbortState>();
    // A shared pointer in the sources' callbacks would keep the combined state, and so its
    // subscriptions, alive for as long as the sources live.
    const std::weak_ptr<detail::AbortState> weak = combined;
    for (const auto &signal : sources) {
        if (!signal.state_)
            continue;
        // The source state is alive whenever its own callback runs.
        detail::AbortState *source = signal.state_.get();
        combined->upstream.push_back(signal.subscribe([weak, source] {
            if (const auto target = weak.lock())
                detail::abortState(target, source->reason);
        }));
    }
    return AbortSignal(std::move(combined));
}

} // namespace plix
