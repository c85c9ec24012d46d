#pragma once

#include "core/async/lifetime.h"
#include "core/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace plix {

class ImEndpointsApi;
class KeyValueStore;

struct EndpointScope {
    QString userNo;     // empty: no session
    QString apiBaseUrl;
    bool operator==(const EndpointScope &) const = default;
};

// The device's sending identity with the messaging service: one install id
// per installation, one endpoint per (user, API base URL), registered once
// and remembered across restarts.
class EndpointRegistry {
public:
    static inline const QString kInstallIdKey = QStringLiteral("plix.im.installId");
    static inline const QString kEndpointKey = QStringLiteral("plix.im.endpoint.v1");

    // `api` and `storage` must outlive the registry. `platformVersion` goes
    // into the device fingerprint. Destroying the registry ends its calls
    // with AbortError.
    EndpointRegistry(ImEndpointsApi &api, KeyValueStore &storage, std::function<EndpointScope()> scope,
                     QString platformVersion);

    // The endpoint already known for the current scope.
    std::optional<QString> peekEndpointId() const;
    // Known, persisted for this user and install, or registered now; one
    // registration per scope at a time. Throws Error "endpoint registry: no
    // session" or ScopeChangedError "endpoint registry: account or environment
    // changed", or the registration's error.
    QCoro::Task<QString> ensureEndpointId();
    // Registers again; nullopt on any failure.
    QCoro::Task<std::optional<QString>> refreshEndpointId();
    // Forgets the endpoint of the current scope, in memory and in storage.
    QCoro::Task<> invalidateEndpointId();

private:
    static QString keyOf(const EndpointScope &scope);
    QCoro::Task<QString> registerFor(EndpointScope scope, bool usePersisted);
    QCoro::Task<QString> installId();

    ImEndpointsApi &api_;
    KeyValueStore &storage_;
    std::function<EndpointScope()> scope_;
    QString platformVersion_;
    std::optional<QString> installId_;
    QHash<QString, QString> endpoints_; // scope key -> endpoint id
    QHash<QString, std::shared_ptr<SingleFlight<QString>>> flights_;
    Lifetime lifetime_;
};

// A send error that says the service no longer knows the endpoint: an API
// error with code or HTTP status 400 whose message mentions "endpoint".
bool isEndpointRejectedError(const std::exception_ptr &error);

} // namespace plix
