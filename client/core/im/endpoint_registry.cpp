/*
 * Finds the endpoint id for the current user and API base URL, looking in memory, then in storage,
 * then asking the service to register one. ensureEndpointId() takes that whole path inside a
 * flight per scope, while refreshEndpointId() goes straight to a new registration; both end in
 * registerFor(), which needs the install id first. The scope is read again after the waits,
 * because the account can change meanwhile. Storage errors are swallowed throughout, so a broken
 * store costs a new registration rather than a failed call.
 */
#include "core/im/endpoint_registry.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/im/im_endpoints_api.h"
#include "core/storage/key_value_store.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kChangedMessage = u"endpoint registry: account or environment changed"_s;

struct PersistedEndpoint {
    QString userNo, installId, endpointId;
};

// Broken JSON, a missing field and a field that is not a string all end the same way: toString()
// gives an empty string, and the entry counts as absent.
std::optional<PersistedEndpoint> readPersisted(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(text->toUtf8()).object();
    PersistedEndpoint entry{o.value(u"userNo"_s).toString(), o.value(u"installId"_s).toString(),
                            o.value(u"endpointId"_s).toString()};
    if (entry.userNo.isEmpty() || entry.installId.isEmpty() || entry.endpointId.isEmpty())
        return std::nullopt;
    return entry;
}

} // namespace

EndpointRegistry::EndpointRegistry(ImEndpointsApi &api, KeyValueStore &storage, std::function<EndpointScope()> scope,
                                   QString platformVersion)
    : api_(api), storage_(storage), scope_(std::move(scope)), platformVersion_(std::move(platformVersion)) {}

// The line break keeps the two parts apart, so that user "1" with a base starting with "2" cannot
// collide with user "12".
QString EndpointRegistry::keyOf(const EndpointScope &scope) {
    return scope.userNo + u"\n"_s + scope.apiBaseUrl;
}

std::optional<QString> EndpointRegistry::peekEndpointId() const {
    const auto it = endpoints_.constFind(keyOf(scope_()));
    return it == endpoints_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<QString> EndpointRegistry::installId() {
    if (installId_) {
        auto copy = *installId_;
        co_return copy;
    }
    // Copied into the coroutine before it first waits: afterwards the registry may be gone, and
    // this signal must be asked before any member is touched.
    const AbortSignal alive = lifetime_.signal();
    std::optional<QString> stored;
    try {
        stored = co_await storage_.get(kInstallIdKey);
    } catch (const Error &) {
        // Storage is optional here: a fresh id still works for this run.
    }
    alive.throwIfAborted();
    if (installId_) { // another caller set it while we read
        auto copy = *installId_;
        co_return copy;
    }
    if (stored && !stored->isEmpty()) {
        installId_ = *stored;
    } else {
        // Set in memory before the write is awaited, so a caller arriving during the write gets
        // this id instead of making a second one. If the write fails, the id lasts for this run
        // only.
        installId_ = u"app-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        try {
            co_await storage_.set(kInstallIdKey, *installId_);
        } catch (const Error &) {
        }
        alive.throwIfAborted();
    }
    auto copy = *installId_;
    co_return copy;
}

QCoro::Task<QString> EndpointRegistry::registerFor(EndpointScope scope, bool usePersisted) {
    const AbortSignal alive = lifetime_.signal();
    const QString install = co_await installId();
    if (usePersisted) {
        std::optional<QString> text;
        try {
            text = co_await storage_.get(kEndpointKey);
        } catch (const Error &) {
        }
        alive.throwIfAborted();
        const auto persisted = readPersisted(text);
        // Storage has a single slot for all users, so the entry counts only if both its user and
        // its install id match; otherwise a new registration overwrites it.
        if (persisted && persisted->userNo == scope.userNo && persisted->installId == install)
            co_return persisted->endpointId;
    }
    ImEndpointRegistration registration{
        .clientType = u"WEB"_s, .installId = install, .deviceFingerprint = u"web-"_s + platformVersion_};
    auto call = api_.upsertEndpoint(std::move(registration));
    const auto answer = co_await std::move(call);
    alive.throwIfAborted();
    // Tagged with the user the registration was made for, not the current one. If the account
    // changed during the call, the entry is still labelled correctly and the check above passes
    // over it for the new user.
    const QJsonObject entry{{u"userNo"_s, scope.userNo}, {u"installId"_s, install}, {u"endpointId"_s, answer.endpointId}};
    try {
        co_await storage_.set(kEndpointKey, QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    } catch (const Error &) {
    }
    alive.throwIfAborted();
    co_return answer.endpointId;
}

QCoro::Task<QString> EndpointRegistry::ensureEndpointId() {
    const EndpointScope scope = scope_();
    if (scope.userNo.isEmpty())
        throw Error(u"EndpointRegistryError"_s, u"endpoint registry: no session"_s);
    const QString key = keyOf(scope);
    if (const auto it = endpoints_.constFind(key); it != endpoints_.constEnd()) {
        auto copy = *it;
        co_return copy;
    }
    auto &flight = flights_[key];
    if (!flight)
        flight = std::make_shared<SingleFlight<QString>>();
    const auto keep = flight; // the flight outlives a reset of the map entry
    const AbortSignal alive = lifetime_.signal();
    // `alive` is this caller's way out: destroying the registry ends the wait.
    auto run = keep->run([this, scope] { return registerFor(scope, true); }, alive);
    const QString endpointId = co_await std::move(run);
    alive.throwIfAborted();
    // The answer belongs to the scope taken at the start. After a switch of account it must be
    // neither returned nor remembered.
    if (!(scope_() == scope))
        throw ScopeChangedError(kChangedMessage);
    endpoints_.insert(key, endpointId);
    co_return endpointId;
}

QCoro::Task<std::optional<QString>> EndpointRegistry::refreshEndpointId() {
    const EndpointScope scope = scope_();
    if (scope.userNo.isEmpty())
        co_return std::nullopt;
    try {
        // Skips the persisted id, which may be the very one the service has rejected, and does not
        // join a running flight.
        auto run = registerFor(scope, false);
        const QString endpointId = co_await std::move(run);
        if (!(scope_() == scope))
            co_return std::nullopt;
        endpoints_.insert(keyOf(scope), endpointId);
        co_return endpointId;
    } catch (const Error &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> EndpointRegistry::invalidateEndpointId() {
    // Memory is cleared before the first wait, so peekEndpointId() stops returning the id at once,
    // even while storage is still working.
    endpoints_.remove(keyOf(scope_()));
    try {
        co_await storage_.remove(kEndpointKey);
    } catch (const Error &) {
    }
}

bool isEndpointRejectedError(const std::exception_ptr &error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiResponseError &api) {
        // Either number is enough: code 400 inside an HTTP 200 answer counts, and so does HTTP 400
        // with another code. A 404 with code 404 does not, whatever its message says.
        const bool badRequest = api.code() == 400 || api.httpStatus().value_or(0) == 400;
        return badRequest && api.message().contains(u"endpoint"_s, Qt::CaseInsensitive);
    } catch (...) {
    }
    return false;
}

} // namespace plix
