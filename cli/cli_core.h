#pragma once

#include "core/env/environment_overrides.h"
#include "core/env/market.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace plix {
class AuthApi;
class AuthController;
class Clock;
class HttpClient;
class KeyValueStore;
class SecretStore;
class SessionStore;
}

namespace plix::cli {

class TrackingTransport;

struct CliCoreOptions {
    QString profileDir;            // key-value store and the secrets' fallback file
    EnvironmentOverride addresses; // --api-origin / --ws-url
    Clock *clock = nullptr;        // nullptr: the system clock
    Market market = defaultMarket();
};

// The tool's composition root: the profile's stores, the HTTP client bound to
// the session controller, and the service APIs, built as the desktop client
// builds them. One per process.
class CliCore {
public:
    explicit CliCore(CliCoreOptions options);
    ~CliCore();
    CliCore(const CliCore &) = delete;
    CliCore &operator=(const CliCore &) = delete;

    Clock &clock() const;
    KeyValueStore &storage() const;
    HttpClient &http() const;
    AuthController &auth() const;

    // Work that runs on its own (a refresh the list asked for); finish()
    // waits for it.
    void keep(QCoro::Task<> task);
    // Waits for the work kept, and (bounded) for requests nobody awaits: the
    // revocation of a signed-out session.
    QCoro::Task<> finish();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::cli
