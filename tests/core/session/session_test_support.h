/*
 * The builders stack up: a token goes into login data, login data into a success reply, and the
 * harness gives that reply to a waiting request. A test starts a controller call, which leaves its
 * request pending in the fake transport, then answers by path and awaits the call. The answer has
 * to come before the await, since the call cannot finish while its request is open. The free
 * functions are inline, so several test sources can include them.
 */
#pragma once

// Tokens, login answers and a controller wired to a fake transport through
// the real HTTP client, for the session tests.

#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/session/auth_api.h"
#include "core/session/auth_controller.h"
#include "core/session/auth_http_session.h"
#include "core/session/session_store.h"
#include "core/storage/memory_key_value_store.h"
#include "core/storage/memory_secret_store.h"
#include "core/time/manual_clock.h"

#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

#include <memory>
#include <ostream>

namespace plix {

// Failure messages show the user and token ends instead of raw bytes.
inline void PrintTo(const AuthSession &session, std::ostream *os) {
    *os << "{userNo " << session.userNo.toStdString() << ", token …" << session.accessToken.right(6).toStdString()
        << ", refresh " << session.refreshToken.value_or(QStringLiteral("<none>")).toStdString() << ", "
        << session.spaces.size() << " spaces}";
}

} // namespace plix

namespace plix::test {

// Uses "-" and "_" in place of "+" and "/" and drops the "=" padding, the form JSON Web Tokens use
// for their parts.
inline QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A three-part token whose payload is `payload`.
inline QString tokenWithPayload(const QByteArray &payload) {
    // The third part is constant and not computed from the other two. All parts are ASCII once
    // encoded, so fromLatin1 loses nothing even when the payload holds UTF-8.
    return QString::fromLatin1(base64Url(R"({"alg":"HS256"})") + '.' + base64Url(payload) + ".c2ln");
}

// A token for `userNo`; `serial` tells tokens of one user apart.
inline QString tokenFor(const QString &userNo, int serial = 1) {
    // QJsonObject keeps its keys in its own order, so equal arguments give the same token text on
    // each call, and sessions built separately can be compared.
    const QJsonObject payload{{QStringLiteral("sub"), userNo}, {QStringLiteral("n"), serial}};
    return tokenWithPayload(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

inline QJsonObject loginData(const QString &accessToken, const QJsonValue &refreshToken, const QJsonArray &spaces = {}) {
    QJsonObject data{{QStringLiteral("status"), QStringLiteral("LOGIN_COMPLETED")},
                     {QStringLiteral("accessToken"), accessToken},
                     {QStringLiteral("spaces"), spaces}};
    // Undefined leaves the key out, while a JSON null is written as an explicit null, so a test
    // can produce either form.
    if (!refreshToken.isUndefined())
        data.insert(QStringLiteral("refreshToken"), refreshToken);
    return data;
}

inline TransportResponse okWith(const QJsonValue &data) {
    const QJsonObject envelope{{QStringLiteral("code"), 0}, {QStringLiteral("message"), QString()}, {QStringLiteral("data"), data}};
    return {200, true, QJsonDocument(envelope).toJson(QJsonDocument::Compact)};
}

inline TransportResponse failWith(int status, int code, const QString &message = QStringLiteral("refused")) {
    const QJsonObject envelope{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("data"), QJsonValue()}};
    // The HTTP status and the envelope's code are independent: status 200 with a nonzero code
    // gives a reply that is fine as transport but carries a refusal.
    return {status, status >= 200 && status < 300, QJsonDocument(envelope).toJson(QJsonDocument::Compact)};
}

inline QString pathOf(const TransportRequest &request) {
    return QUrl(request.url).path();
}

// A missing body, broken JSON or a root that is not an object all give an empty object.
inline QJsonObject bodyOf(const TransportRequest &request) {
    return QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
}

// One controller on memory stores and a fake transport whose requests wait
// until the test answers them.
class AuthHarness {
public:
    static inline const QString kOrigin = QStringLiteral("https://api.test");

    // The clock, transport, stores and session stand above the client and controller that point to
    // them, and so are destroyed after them.
    ManualClock clock;
    FakeTransport transport;
    MemoryKeyValueStore storage;
    MemorySecretStore secrets;
    std::unique_ptr<SessionStore> store = createSessionStore(storage, secrets, [] { return kOrigin; });
    AuthHttpSession session;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AuthApi> api;
    std::unique_ptr<AuthController> controller;

    // The lock is only passed on to the controller; the caller keeps ownership and has to keep it
    // alive.
    explicit AuthHarness(SessionRefreshLock *refreshLock = nullptr) {
        HttpClientConfig config;
        config.baseUrl = [] { return kOrigin; };
        config.transport = &transport;
        config.clock = &clock;
        // A callback rather than a value, because there is no token yet and it changes with
        // sign-in and refresh.
        config.getContext = [this] { return RequestContext{session.accessToken(), {}}; };
        config.refreshAuth = [this] { return session.refreshSession(); };
        http = createHttpClient(std::move(config));
        api = createAuthApi(*http);
        controller = std::make_unique<AuthController>(*api, *store, nullptr, LoginHeaderSource(), refreshLock);
        // Comes last because the controller depends on the client, whose callbacks already refer
        // to this session.
        session.attach(*controller);
    }

    // The oldest unanswered request to `path`, or nullptr.
    std::shared_ptr<FakeTransport::Pending> pendingAt(const QString &path) {
        // Answered requests may still be in the list, so settled ones are passed over; after a
        // replay to the same path this finds the second request.
        for (const auto &pending : transport.pending) {
            if (!pending->reply.isSettled() && pathOf(pending->request) == path)
                return pending;
        }
        return nullptr;
    }

    // Waits for a request to `path` and answers it.
    bool answer(const QString &path, const TransportResponse &response) {
        std::shared_ptr<FakeTransport::Pending> pending;
        // The predicate stores what it finds, so the last poll leaves the match in pending. If
        // none came in time it stays null, nothing is resolved, and the caller gets false.
        const bool arrived = waitUntil([&] { return (pending = pendingAt(path)) != nullptr; }, 2000);
        if (arrived)
            pending->reply.resolve(response);
        return arrived;
    }

    int sentTo(const QString &path) const {
        int count = 0;
        // Goes through all requests sent, answered or not, unlike pendingAt.
        for (const auto &request : transport.sent)
            count += pathOf(request) == path ? 1 : 0;
        return count;
    }
};

} // namespace plix::test
