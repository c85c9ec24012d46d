#pragma once

#include "shell/signin/token_endpoint.h"

#include <QtNetwork/QNetworkProxy>

namespace plix {
class Clock;
}

namespace plix::shell {

// The real token endpoint: asks the system which proxies apply to the URL (on
// the pool: a configuration script can take long) and tries each route in
// order, 20 s each, redirects not followed, certificates always verified.
// A route that cannot connect passes to the next; any other failure, a TLS
// one included, ends the exchange.
class ProxiedTokenEndpoint final : public TokenEndpoint {
public:
    explicit ProxiedTokenEndpoint(Clock &clock);
    QCoro::Task<TokenAnswer> post(QUrl url, QByteArray form, AbortSignal signal) override;

private:
    Clock &clock_;
};

} // namespace plix::shell
