#pragma once

#include "core/http/qt_network_transport.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace plix {
class Clock;
}

namespace plix::cli {

// QtNetwork with a count of the requests in flight. Some requests are sent
// and not awaited (the sign-out's revocation); a process that ends at once
// would drop them, so the tool waits for them before it exits.
class TrackingTransport final : public HttpTransport {
public:
    TrackingTransport();
    ~TrackingTransport() override;

    QCoro::Task<TransportResponse> send(TransportRequest request) override;

    // Finishes once no request is in flight, or after `ms` on `clock`.
    QCoro::Task<> settled(Clock &clock, qint64 ms);

private:
    struct State;
    static QCoro::Task<TransportResponse> tracked(std::shared_ptr<State> state, QCoro::Task<TransportResponse> sending);

    QtNetworkTransport network_;
    std::shared_ptr<State> state_;
};

} // namespace plix::cli
