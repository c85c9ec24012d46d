#pragma once

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"
#include "core/session/auth_api.h"
#include "core/session/auth_session.h"
#include "core/session/login_hook.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plix {

class SessionRefreshLock;
class SessionStore;

enum class SessionChangeReason { Bootstrap, Login, Refresh, Logout };

// "bootstrap", "login", "refresh" or "logout".
QString sessionChangeReasonName(SessionChangeReason reason);

struct SessionChange {
    std::optional<AuthSession> session;
    std::optional<AuthSession> previous;
    SessionChangeReason reason;
};

// Called synchronously with each change. A listener that needs to finish
// work before the change counts as done returns a task (which must settle);
// others return nullopt. A listener that throws is skipped.
using SessionListener = std::function<std::optional<QCoro::Task<>>(const SessionChange &)>;

// A sign-in, sign-out or refresh that a newer sign-in or sign-out overtook.
class LoginSupersededError : public Error {
public:
    LoginSupersededError();
};

// The signed-in state: signs in, restores the stored session, refreshes the
// tokens, keeps the island list and signs out. Every operation that awaits
// checks the login generation afterwards, so a result computed for an older
// sign-in or sign-out is never installed or saved.
class AuthController final : public QObject {
    Q_OBJECT
public:
    // `api` and `store` must outlive the controller; `hook`, `loginHeaders`
    // and `refreshLock` are optional. With a refresh lock (a store shared with
    // other processes) a refresh runs under it and first re-reads the store:
    // a newer session another process saved there is taken instead.
    AuthController(AuthApi &api, SessionStore &store, LoginHook *hook = nullptr, LoginHeaderSource loginHeaders = {},
                   SessionRefreshLock *refreshLock = nullptr, QObject *parent = nullptr);
    ~AuthController() override;

    const std::optional<AuthSession> &getSession() const { return session_; }
    bool hasResolvedSession() const { return sessionResolved_; }
    quint64 loginGeneration() const { return loginGeneration_; }
    // Returns the function that unsubscribes.
    std::function<void()> subscribeSession(SessionListener listener);

    // Restores the stored session (nullopt included) unless a sign-in or
    // sign-out began meanwhile; gives the current session.
    QCoro::Task<std::optional<AuthSession>> bootstrap();

    QCoro::Task<> sendOtp(PhoneOtpRequest request);
    QCoro::Task<> sendEmailOtp(EmailOtpRequest request);

    // Sign-ins: each gives the new session or throws (LoginSupersededError
    // when overtaken). When saving the new session fails, the previous one is
    // put back and the storage error thrown.
    QCoro::Task<AuthSession> verifyOtp(PhoneVerifyRequest request);
    QCoro::Task<AuthSession> verifyEmailOtp(EmailVerifyRequest request);
    QCoro::Task<AuthSession> appleLogin(AppleLoginRequest request);
    QCoro::Task<AuthSession> googleLogin(GoogleLoginRequest request);
    QCoro::Task<AuthSession> oneClickLogin(OneClickLoginRequest request, AbortSignal signal = {});

    // Revokes the session on the service without waiting, clears it here and
    // then in the store. A store failure is thrown after the local sign-out.
    QCoro::Task<> signOut();
    // Settles true once the service confirmed the end of the last session
    // this controller ended, false when that request failed; nullopt when it
    // ended none.
    std::optional<Deferred<bool>> lastRevocation() const { return lastRevocation_; }
    // Single flight. Gives the refreshed session, the unchanged one (no
    // refresh token, or any failure but a 400), or nullopt when a 400 signed
    // the user out.
    QCoro::Task<std::optional<AuthSession>> refreshSession();
    // Replaces the island list; gives the updated session, or the current one
    // when the account changed meanwhile, or nullopt when signed out.
    QCoro::Task<std::optional<AuthSession>> refreshSpaces();
    QCoro::Task<> deactivate();

private:
    struct ListenerEntry;
    struct RefreshFlight;
    using SignInCall = std::function<QCoro::Task<LoginResponse>(HttpHeaders)>;

    // A copy: QCoro's co_return moves from a non-const lvalue.
    std::optional<AuthSession> currentSession() const { return session_; }
    QCoro::Task<> setSession(std::optional<AuthSession> session, SessionChangeReason reason);
    QCoro::Task<AuthSession> signIn(LoginMethod method, QString identityKey, SignInCall call);
    QCoro::Task<HttpHeaders> signInHeaders(HttpHeaders fromHook);
    QCoro::Task<> rollBackSignIn(AuthSession failed, std::optional<AuthSession> previous);
    static QCoro::Task<> driveRefresh(QPointer<AuthController> self, std::shared_ptr<RefreshFlight> flight);
    QCoro::Task<std::optional<AuthSession>> runRefresh();
    QCoro::Task<std::optional<AuthSession>> refreshHoldingTheLock(AuthSession taken, quint64 generation);
    QCoro::Task<std::optional<AuthSession>> newerStoredSession(AuthSession taken);
    static QCoro::Task<> saveQuietly(QPointer<AuthController> self, AuthSession session);
    void revokeOnService(const AuthSession &session);

    AuthApi &api_;
    SessionStore &store_;
    LoginHook *hook_;
    LoginHeaderSource loginHeaders_;
    SessionRefreshLock *refreshLock_;

    std::optional<AuthSession> session_;
    bool sessionResolved_ = false;
    quint64 loginGeneration_ = 0;
    std::vector<std::shared_ptr<ListenerEntry>> listeners_;
    std::shared_ptr<RefreshFlight> refreshInFlight_;
    std::optional<Deferred<bool>> lastRevocation_;
};

} // namespace plix
