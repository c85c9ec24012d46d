/*
 * Holds the signed-in session in memory and keeps the store, the service and the listeners in step
 * with it. Changes go through setSession, which installs the session and then tells the listeners
 * and the hook. Sign-in, sign-out and roll-back each raise loginGeneration_; work that has waited
 * compares its own copy and gives up when a later one has begun. Refreshes leave the counter alone
 * and share one flight, held in refreshInFlight_. The controller can be destroyed during a wait,
 * so the longer coroutines keep a QPointer to it and check that before they use members again.
 */
#include "core/session/auth_controller.h"

#include "core/env/api_response.h"
#include "core/logging/categories.h"
#include "core/session/refresh_lock.h"
#include "core/schema/enums.h"
#include "core/session/session_store.h"
#include "core/session/sign_in_rules.h"
#include "core/session/space_cards.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr schema::EnumName<SessionChangeReason> kReasonNames[] = {
    {"bootstrap", SessionChangeReason::Bootstrap},
    {"login", SessionChangeReason::Login},
    {"refresh", SessionChangeReason::Refresh},
    {"logout", SessionChangeReason::Logout},
};

constexpr schema::EnumName<LoginMethod> kLoginMethodNames[] = {
    {"phone", LoginMethod::Phone},   {"email", LoginMethod::Email},        {"apple", LoginMethod::Apple},
    {"google", LoginMethod::Google}, {"one-click", LoginMethod::OneClick},
};

// A stored access token with less left than this is refreshed instead.
constexpr qint64 kFreshMarginMs = 30'000;

// Nobody waits for a revocation except a caller who asks how it went.
QCoro::Task<> reportRevocation(QCoro::Task<> logout, Deferred<bool> revoked) {
    // Both outcomes resolve and neither rejects: revokeOnService drops this task, so nobody would
    // catch an exception.
    try {
        co_await std::move(logout);
        revoked.resolve(true);
    } catch (...) {
        qCInfo(lcSession, "the service did not confirm the end of the session");
        revoked.resolve(false);
    }
}

// For tasks that are started and not awaited: the wrapper owns the task, and the work runs on by
// itself.
QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        // The caller asked not to hear about it.
    }
}

// Call it after a co_await and before the next use of a member; the QPointer turns null when the
// controller is destroyed.
void throwIfGone(const QPointer<AuthController> &self) {
    if (!self)
        throw AbortError(u"The session controller is gone"_s);
}

// True only for an API answer with code 400. Time-outs, network errors and other codes give false,
// which lets refreshHoldingTheLock keep the session.
bool isBadRequest(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiResponseError &error) {
        return error.code() == 400;
    } catch (...) {
        return false;
    }
}

QString phoneIdentityKey(const QString &areaCode, const QString &phoneNumber) {
    // A JSON array keeps the two parts apart: area "1" with number "23" gives ["1","23"] and area
    // "12" with number "3" gives ["12","3"], where plain joining would make "123" of both. An
    // empty area code shares its key with the default one.
    const QJsonArray key{areaCode.isEmpty() ? kDefaultOtpAreaCode : areaCode, phoneNumber};
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

} // namespace

// Shared by listeners_ and the copy that setSession walks; alive lets an unsubscribe take effect
// in a walk already under way.
struct AuthController::ListenerEntry {
    SessionListener listener;
    bool alive = true;
};

// One running refresh, whose result all refreshSession callers of that time wait for.
struct AuthController::RefreshFlight {
    Deferred<std::optional<AuthSession>> result;
};

namespace {

// Runs the hook's `settled` however the sign-in ends.
class SettleOnExit {
public:
    explicit SettleOnExit(std::function<void()> settled) : settled_(std::move(settled)) {}
    SettleOnExit(const SettleOnExit &) = delete;
    SettleOnExit &operator=(const SettleOnExit &) = delete;
    ~SettleOnExit() {
        if (!settled_)
            return;
        // An exception leaving a destructor would end the program, so it stops here.
        try {
            settled_();
        } catch (...) {
            qCWarning(lcSession, "the login hook failed to settle");
        }
    }

private:
    std::function<void()> settled_;
};

} // namespace

QString sessionChangeReasonName(SessionChangeReason reason) {
    return schema::nameOf(kReasonNames, reason);
}

QString loginMethodName(LoginMethod method) {
    return schema::nameOf(kLoginMethodNames, method);
}

LoginSupersededError::LoginSupersededError() : Error(u"LoginSupersededError"_s, u"Login superseded"_s) {}

AuthController::AuthController(AuthApi &api, SessionStore &store, LoginHook *hook, LoginHeaderSource loginHeaders,
                               SessionRefreshLock *refreshLock, QObject *parent)
    : QObject(parent), api_(api), store_(store), hook_(hook), loginHeaders_(std::move(loginHeaders)),
      refreshLock_(refreshLock) {}

AuthController::~AuthController() = default;

std::function<void()> AuthController::subscribeSession(SessionListener listener) {
    auto entry = std::make_shared<ListenerEntry>(ListenerEntry{std::move(listener)});
    listeners_.push_back(entry);
    // May be called twice, or after the controller is gone: the weak pointer and the QPointer turn
    // those calls into no-ops. The flag is cleared before the erase because a running setSession
    // may still hold the entry in its snapshot.
    return [self = QPointer(this), weak = std::weak_ptr(entry)] {
        const auto entry = weak.lock();
        if (!entry)
            return;
        entry->alive = false;
        if (self)
            std::erase(self->listeners_, entry);
    };
}

QCoro::Task<> AuthController::setSession(std::optional<AuthSession> session, SessionChangeReason reason) {
    // Built first, while session_ still holds the former session, so that listeners get both.
    const SessionChange change{session, session_, reason};
    session_ = std::move(session);
    sessionResolved_ = true;

    // Every listener is called before any of their work is awaited, so a slow one does not hold up
    // the others. One that throws is logged and the rest still run.
    std::vector<QCoro::Task<>> pending;
    const auto snapshot = listeners_; // listeners may unsubscribe while called
    for (const auto &entry : snapshot) {
        if (!entry->alive)
            continue;
        try {
            if (std::optional<QCoro::Task<>> task = entry->listener(change))
                pending.push_back(std::move(*task));
        } catch (...) {
            qCWarning(lcSession, "a session listener failed");
        }
    }
    if (hook_)
        hook_->sessionChanged();

    // Nothing of `this` below: the controller may be gone when these settle.
    for (QCoro::Task<> &task : pending) {
        try {
            co_await std::move(task);
        } catch (...) {
            qCWarning(lcSession, "a session listener's work failed");
        }
    }
}

QCoro::Task<std::optional<AuthSession>> AuthController::bootstrap() {
    const QPointer self(this);
    // Bootstrap does not raise the counter: a sign-in or sign-out begun while the store loads
    // wins, and the loaded session is dropped.
    const quint64 generation = loginGeneration_;
    std::optional<AuthSession> stored = co_await store_.load();
    throwIfGone(self);
    if (loginGeneration_ == generation) {
        qCInfo(lcSession, stored ? "restored the stored session" : "no stored session");
        co_await setSession(std::move(stored), SessionChangeReason::Bootstrap);
        throwIfGone(self);
    }
    co_return currentSession();
}

QCoro::Task<> AuthController::sendOtp(PhoneOtpRequest request) {
    return api_.sendOtp(std::move(request));
}

QCoro::Task<> AuthController::sendEmailOtp(EmailOtpRequest request) {
    return api_.sendEmailOtp(std::move(request));
}

QCoro::Task<AuthSession> AuthController::verifyOtp(PhoneVerifyRequest request) {
    const QString key = phoneIdentityKey(request.areaCode, request.phoneNumber);
    // The request is copied into the lambda because signIn calls it only after its own waits.
    // signIn checks that the controller is alive just before the call, which keeps the captured
    // this valid.
    return signIn(LoginMethod::Phone, key, [this, request](HttpHeaders headers) {
        return api_.verifyOtp(request, std::move(headers));
    });
}

QCoro::Task<AuthSession> AuthController::verifyEmailOtp(EmailVerifyRequest request) {
    // Only the key is normalised; the request goes out with the address as it was given.
    const QString key = normalizeEmail(request.email);
    return signIn(LoginMethod::Email, key, [this, request](HttpHeaders headers) {
        return api_.verifyEmailOtp(request, std::move(headers));
    });
}

QCoro::Task<AuthSession> AuthController::appleLogin(AppleLoginRequest request) {
    const QString key = request.identityToken;
    return signIn(LoginMethod::Apple, key, [this, request](HttpHeaders headers) {
        return api_.appleLogin(request, std::move(headers));
    });
}

QCoro::Task<AuthSession> AuthController::googleLogin(GoogleLoginRequest request) {
    const QString key = request.idToken;
    return signIn(LoginMethod::Google, key, [this, request](HttpHeaders headers) {
        return api_.googleLogin(request, std::move(headers));
    });
}

QCoro::Task<AuthSession> AuthController::oneClickLogin(OneClickLoginRequest request, AbortSignal signal) {
    const QString key = request.accessToken;
    // The signal reaches only the HTTP call; the waits for the hook and the headers before it do
    // not look at it.
    return signIn(LoginMethod::OneClick, key, [this, request, signal](HttpHeaders headers) {
        return api_.oneClickLogin(request, std::move(headers), signal);
    });
}

// The path behind all the sign-in methods: hook, headers, call, the hook's completed, install,
// save. Taking a new generation makes an earlier sign-in that is still waiting fail with
// LoginSupersededError at its next check, so the latest one wins.
QCoro::Task<AuthSession> AuthController::signIn(LoginMethod method, QString identityKey, SignInCall call) {
    const QPointer self(this);
    const quint64 generation = ++loginGeneration_;
    const auto throwIfSuperseded = [&self, generation] {
        throwIfGone(self);
        if (self->loginGeneration_ != generation)
            throw LoginSupersededError();
    };

    std::optional<LoginAttemptHooks> hooks;
    if (hook_)
        hooks = co_await hook_->beforeLogin(method, std::move(identityKey));
    // Made before the first check, so an attempt superseded during beforeLogin is settled too.
    const SettleOnExit settle(hooks ? hooks->settled : nullptr);
    throwIfSuperseded();
    // Named: GCC 12 mishandles temporaries inside co_await operands.
    HttpHeaders hookHeaders = hooks ? hooks->headers : HttpHeaders();
    HttpHeaders headers = co_await self->signInHeaders(std::move(hookHeaders));
    throwIfSuperseded();

    LoginResponse response;
    try {
        response = co_await call(std::move(headers));
    } catch (...) {
        // Only a failure of the call itself goes to failed; being superseded, or an answer that
        // toAuthSession rejects, does not.
        if (hooks && hooks->failed) {
            try {
                hooks->failed(std::current_exception());
            } catch (...) {
                // The hook's own trouble must not replace the sign-in's error.
            }
        }
        throw;
    }
    throwIfSuperseded();
    AuthSession session = toAuthSession(response);
    if (hooks && hooks->completed)
        co_await hooks->completed(session);
    throwIfSuperseded();

    // Copied before setSession replaces it; rollBackSignIn needs it if the save fails.
    const std::optional<AuthSession> previous = session_;
    co_await setSession(session, SessionChangeReason::Login);
    throwIfSuperseded();
    // co_await is not allowed inside a catch block, so the failure is carried out of it for the
    // roll-back and thrown again afterwards.
    std::exception_ptr saveFailure;
    try {
        co_await store_.save(session);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (saveFailure) {
        // Installed but not saved: put the previous session back, so that the
        // screens (which see the sign-in fail) and the controller agree, and
        // the next start does not find another state.
        if (self && self->loginGeneration_ == generation) {
            qCWarning(lcSession, "could not save the new session; signing in is undone");
            co_await self->rollBackSignIn(session, previous);
        }
        std::rethrow_exception(saveFailure);
    }
    throwIfSuperseded();
    qCInfo(lcSession, "signed in by %s", qUtf8Printable(loginMethodName(method)));
    co_return session;
}

QCoro::Task<HttpHeaders> AuthController::signInHeaders(HttpHeaders fromHook) {
    if (!loginHeaders_)
        co_return fromHook;
    // These headers are an extra: when their source fails, the sign-in goes on with the hook's
    // headers alone.
    try {
        const HttpHeaders fromSource = co_await loginHeaders_();
        fromHook.overlay(fromSource);
    } catch (...) {
        qCDebug(lcSession, "the sign-in header source failed");
    }
    co_return fromHook;
}

// With A signed in and B failing to save, listeners see A to B and then B to A, both as Login;
// with nobody signed in before, the second change is a Logout. The new generation lets this notice
// a sign-in or sign-out that begins while listeners work, and the store is then left to that one.
QCoro::Task<> AuthController::rollBackSignIn(AuthSession failed, std::optional<AuthSession> previous) {
    const QPointer self(this);
    const quint64 generation = ++loginGeneration_;
    revokeOnService(failed);
    // A refresh still running finds the generation changed and installs nothing. With the slot
    // empty, the next refreshSession starts its own flight instead of joining that one.
    refreshInFlight_.reset();
    const SessionChangeReason reason = previous ? SessionChangeReason::Login : SessionChangeReason::Logout;
    co_await setSession(previous, reason);
    if (!self || self->loginGeneration_ != generation)
        co_return;
    try {
        if (previous)
            co_await self->store_.save(*previous);
        else
            co_await self->store_.clear();
    } catch (...) {
        qCWarning(lcSession, "could not restore the stored session either");
    }
}

// Does not wait for the service. The tokens go out as arguments, so the caller may replace
// session_ right after. lastRevocation_ follows the newest revocation only.
void AuthController::revokeOnService(const AuthSession &session) {
    Deferred<bool> revoked;
    lastRevocation_ = revoked;
    reportRevocation(api_.logout(session.accessToken, session.refreshToken), revoked);
}

QCoro::Task<> AuthController::signOut() {
    const QPointer self(this);
    const quint64 generation = ++loginGeneration_;
    // Has to come before setSession, which empties session_.
    if (session_)
        revokeOnService(*session_);
    refreshInFlight_.reset();
    std::optional<AuthSession> none;
    co_await setSession(none, SessionChangeReason::Logout);
    // A new sign-in may have started while listeners worked; clearing the store now could wipe its
    // session.
    if (!self || self->loginGeneration_ != generation || self->session_)
        co_return;
    qCInfo(lcSession, "signed out");
    co_await self->store_.clear();
}

QCoro::Task<std::optional<AuthSession>> AuthController::refreshSession() {
    // Held here: a refresh with nothing to do settles (and leaves) at once.
    std::shared_ptr<RefreshFlight> flight = refreshInFlight_;
    if (!flight) {
        flight = std::make_shared<RefreshFlight>();
        refreshInFlight_ = flight;
        driveRefresh(QPointer(this), flight);
    }
    return flight->result.wait(AbortSignal());
}

QCoro::Task<> AuthController::driveRefresh(QPointer<AuthController> self, std::shared_ptr<RefreshFlight> flight) {
    try {
        flight->result.resolve(co_await self->runRefresh());
    } catch (...) {
        flight->result.reject(std::current_exception());
    }
    // signOut or a roll-back may have emptied the slot and a newer flight taken it; that one must
    // stay.
    if (self && self->refreshInFlight_ == flight)
        self->refreshInFlight_.reset();
}

QCoro::Task<std::optional<AuthSession>> AuthController::runRefresh() {
    const QPointer self(this);
    const std::optional<AuthSession> taken = session_;
    // Read before the wait for the lock, so that a sign-out during that wait is noticed.
    const quint64 generation = loginGeneration_;
    // With no refresh token there is nothing to exchange: the caller gets the session as it is, or
    // nothing when signed out.
    if (!taken || !taken->refreshToken)
        co_return taken;
    // Held until the new tokens are stored, so that another process on the
    // profile that waits for it finds them instead of using ours again.
    std::unique_ptr<SessionRefreshLock::Held> held;
    if (refreshLock_)
        held = co_await refreshLock_->acquire();
    throwIfGone(self);
    co_return co_await refreshHoldingTheLock(*taken, generation);
}

// The session another process saved since this one read it, when it is the
// same sign-in moved on to newer tokens.
QCoro::Task<std::optional<AuthSession>> AuthController::newerStoredSession(AuthSession taken) {
    std::optional<AuthSession> stored;
    try {
        stored = co_await store_.loadTokens();
    } catch (const std::exception &) {
        qCWarning(lcSession, "could not re-read the stored session before refreshing");
    }
    // Both tokens must differ for the same user. If this process holds access A1 and refresh R1, a
    // stored A2 with R2 counts as newer, while A1 with R1, A2 with R1 or another user's tokens do
    // not. A failed read counts as nothing newer.
    if (!stored || stored->userNo != taken.userNo || stored->refreshToken == taken.refreshToken
        || stored->accessToken == taken.accessToken)
        co_return std::nullopt;
    co_return stored;
}

QCoro::Task<std::optional<AuthSession>> AuthController::refreshHoldingTheLock(AuthSession taken,
                                                                              quint64 generation) {
    const QPointer self(this);
    // Kept apart because taken may receive the newer stored token below, while session_ still
    // holds this one.
    const std::optional<QString> heldToken = taken.refreshToken;
    // Asked again after each wait, since the session may have been signed out or replaced
    // meanwhile. self is tested first because the rest reads members.
    const auto sameSession = [&] {
        return self && loginGeneration_ == generation && session_ && session_->userNo == taken.userNo;
    };
    if (refreshLock_) {
        const std::optional<AuthSession> newer = co_await newerStoredSession(taken);
        throwIfGone(self);
        if (!sameSession())
            co_return currentSession();
        if (newer) {
            const std::optional<qint64> expiresAt = decodeExpiryMs(newer->accessToken);
            // With an expiry of 100000 ms the stored token is used at 60000 (70000 is greater) but
            // not at 70000, where exactly the margin is left. A token whose expiry cannot be
            // decoded is refreshed as well.
            if (expiresAt && *expiresAt - kFreshMarginMs > refreshLock_->wallMs()) {
                qCInfo(lcSession, "another process refreshed the session; using its tokens");
                AuthSession next = *newer;
                // The island cards are taken from memory, not from the stored copy.
                next.spaces = session_->spaces;
                // Not awaited: setSession installs the session before its first wait, so session_
                // is already the new one here, and refresh callers do not wait for the listeners'
                // work.
                ignoringFailure(setSession(next, SessionChangeReason::Refresh));
                co_return next;
            }
            // Its access token is spent too: refresh with its newer refresh token.
            taken.accessToken = newer->accessToken;
            taken.refreshToken = newer->refreshToken;
            if (!taken.refreshToken)
                co_return currentSession();
        }
    }

    std::optional<LoginResponse> response;
    std::exception_ptr failure;
    try {
        const QString refreshToken = *taken.refreshToken;
        response = co_await api_.refresh(refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    throwIfGone(self);

    if (failure) {
        // Signing out needs all three: the same sign-in, a refresh token in memory unchanged since
        // the start, and a 400. Other failures may pass, so they keep the session.
        if (sameSession() && session_->refreshToken == heldToken && isBadRequest(failure)) {
            qCInfo(lcSession, "the service refused the refresh token; signing out");
            co_await signOut();
            co_return std::nullopt;
        }
        qCInfo(lcSession, "token refresh failed; keeping the session");
        co_return currentSession();
    }
    if (!sameSession())
        co_return currentSession();

    AuthSession next;
    try {
        next = toAuthSession(*response);
    } catch (const AuthSessionError &error) {
        qCWarning(lcSession, "unusable refresh answer: %s", qUtf8Printable(error.message()));
        co_return currentSession();
    }
    // A refresh never switches accounts.
    if (next.userNo != taken.userNo) {
        qCWarning(lcSession, "refresh answer names another user; keeping the session");
        co_return currentSession();
    }
    next.spaces = session_->spaces;
    // Stored before it is used: the old refresh token is spent now, and a
    // process that reads the store after this one must find the new one.
    co_await saveQuietly(self, next);
    throwIfGone(self);
    // The save is a wait like the others: a sign-out during it must not be undone by installing
    // next.
    if (!sameSession())
        co_return currentSession();
    ignoringFailure(setSession(next, SessionChangeReason::Refresh));
    co_return next;
}

QCoro::Task<std::optional<AuthSession>> AuthController::refreshSpaces() {
    const QPointer self(this);
    if (!session_)
        co_return std::nullopt;
    const QString userNo = session_->userNo;
    const quint64 generation = loginGeneration_;
    const QList<QJsonObject> fresh = co_await api_.listSpaces();
    throwIfGone(self);
    if (!session_ || session_->userNo != userNo || loginGeneration_ != generation)
        co_return currentSession();
    // Starts from session_ as it is now, not as it was before the request: a token refresh leaves
    // loginGeneration_ unchanged, and its new tokens must not be overwritten with the old ones.
    AuthSession next = *session_;
    next.spaces = mergeSpaceCards(session_->spaces, fresh);
    ignoringFailure(setSession(next, SessionChangeReason::Refresh));
    co_await saveQuietly(self, next);
    co_return next;
}

QCoro::Task<> AuthController::saveQuietly(QPointer<AuthController> self, AuthSession session) {
    // The session in memory is valid either way; a later save or the next
    // sign-in repairs the stored copy.
    try {
        co_await self->store_.save(std::move(session));
    } catch (const std::exception &) {
        qCWarning(lcSession, "could not save the refreshed session");
    }
}

QCoro::Task<> AuthController::deactivate() {
    // The account is deactivated first, while the session is still there; if that fails, the
    // exception leaves the user signed in.
    const QPointer self(this);
    co_await api_.deactivate();
    throwIfGone(self);
    co_await signOut();
}

} // namespace plix
