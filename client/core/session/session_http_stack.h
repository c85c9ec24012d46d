#pragma once

#include "core/env/market.h"
#include "core/http/http_session.h"
#include "core/session/auth_http_session.h"

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

class AccountGroupContext;
class AuthApi;
class AuthController;
class Clock;
class GroupRequestContext;
class HttpClient;
class HttpTransport;
class KeyValueStore;
class SecretStore;
class SessionRefreshLock;
class SessionStore;

// All must outlive the stack.
struct SessionHttpStackDeps {
    KeyValueStore *storage = nullptr;
    SecretStore *secrets = nullptr;
    HttpTransport *transport = nullptr;
    Clock *clock = nullptr;
    Market market = Market::Overseas; // the query every request carries
    // The service refused the session even after a refresh.
    std::function<void()> onUnauthorized;
    // Empty: requests name no display language.
    std::function<std::optional<QString>()> displayLocale;
    // Large answers are parsed in parts on it; none: on the caller's thread.
    QThreadPool *workPool = nullptr;
    // The profile folder other processes may share; its lock orders their
    // refreshes. Empty: this process is alone with its stores.
    QString profileDir;
};

// The signed-in HTTP stack every front end builds the same way: the session
// store, the HTTP client carrying the controller's tokens and the island
// context (its catch-up reads shared, see shared_reads.h), the auth API and
// the session controller.
class SessionHttpStack {
public:
    explicit SessionHttpStack(SessionHttpStackDeps deps);
    ~SessionHttpStack();
    SessionHttpStack(const SessionHttpStack &) = delete;
    SessionHttpStack &operator=(const SessionHttpStack &) = delete;

    HttpClient &http() const { return *http_; }
    AuthController &controller() const { return *controller_; }
    AnalyticsSink &analytics() { return analytics_; }

private:
    // In construction order; destroyed in reverse, so every object goes
    // before what it uses.
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<SessionRefreshLock> refreshLock_;
    AuthHttpSession httpSession_; // attached to the controller once it exists
    std::unique_ptr<GroupRequestContext> groupContext_;
    std::unique_ptr<AccountGroupContext> accountGroups_;
    AuthErrorHandler authErrors_;
    NullAnalyticsSink analytics_;
    std::unique_ptr<HttpClient> appHttp_;
    std::unique_ptr<HttpClient> http_; // appHttp_ with the shared reads
    std::unique_ptr<AuthApi> authApi_;
    std::unique_ptr<AuthController> controller_;
};

} // namespace plix
