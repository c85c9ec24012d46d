#include "cli/tracking_transport.h"

#include "core/async/deferred.h"
#include "core/async/timeout.h"

namespace plix::cli {

// Shared with running requests, which may end after the transport is gone.
struct TrackingTransport::State {
    int inFlight = 0;
    Deferred<> idle; // settles when inFlight drops back to 0

    void finished() {
        if (--inFlight > 0)
            return;
        idle.resolve();
        idle = Deferred<>();
    }
};

TrackingTransport::TrackingTransport() : state_(std::make_shared<State>()) {}

TrackingTransport::~TrackingTransport() = default;

QCoro::Task<TransportResponse> TrackingTransport::send(TransportRequest request) {
    ++state_->inFlight;
    return tracked(state_, network_.send(std::move(request)));
}

QCoro::Task<TransportResponse> TrackingTransport::tracked(std::shared_ptr<State> state,
                                                          QCoro::Task<TransportResponse> sending) {
    try {
        TransportResponse response = co_await std::move(sending);
        state->finished();
        co_return response;
    } catch (...) {
        state->finished();
        throw;
    }
}

QCoro::Task<> TrackingTransport::settled(Clock &clock, qint64 ms) {
    if (state_->inFlight == 0)
        co_return;
    const Deferred<> idle = state_->idle;
    auto waiting = withTimeout(clock, ms, idle.wait(AbortSignal()));
    try {
        co_await std::move(waiting);
    } catch (const TimeoutError &) {
        // Leave the rest to the service: the process ends either way.
    }
}

} // namespace plix::cli
