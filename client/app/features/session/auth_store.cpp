#include "app/features/session/auth_store.h"

#include "core/async/deferred.h"
#include "core/async/timeout.h"
#include "core/logging/categories.h"
#include "core/session/auth_controller.h"
#include "core/session/sign_in_rules.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

struct AuthStore::SpacesFlight {
    QString userNo;
    Deferred<bool> done;
};

AuthStore::AuthStore(AuthController &controller, Clock &clock, QObject *parent)
    : QObject(parent), controller_(controller), clock_(clock) {
    // Changes the store did not ask for (a refresh answered 400, the
    // controller signed out) reach the screens too; bootstrap applies its
    // own result once it is complete.
    unsubscribe_ = controller_.subscribeSession([this](const SessionChange &change) -> std::optional<QCoro::Task<>> {
        if (status_ != Status::Loading)
            apply(change.session);
        return std::nullopt;
    });
}

AuthStore::~AuthStore() {
    unsubscribe_();
}

QCoro::Task<> AuthStore::bootstrap() {
    const QPointer<AuthStore> self(this);
    const std::optional<AuthSession> restored = co_await controller_.bootstrap();
    if (!self)
        co_return;
    // The stored session opens the screens at once, without a round trip;
    // what the refresh changes (new tokens, or a refused token signing out)
    // reaches them through the controller's session listener.
    apply(controller_.getSession());
    if (restored) {
        co_await controller_.refreshSession();
        if (!self)
            co_return;
    }
    if (status_ == Status::Authed)
        refreshSpaces();
}

QCoro::Task<bool> AuthStore::refreshSpaces() {
    if (status_ != Status::Authed)
        co_return false;
    std::shared_ptr<SpacesFlight> flight = spacesFlight_;
    if (!flight || flight->userNo != userNo()) {
        flight = std::make_shared<SpacesFlight>();
        flight->userNo = userNo();
        spacesFlight_ = flight;
        runSpacesFlight(this, flight);
    }
    co_return co_await flight->done;
}

QCoro::Task<> AuthStore::runSpacesFlight(QPointer<AuthStore> self, std::shared_ptr<SpacesFlight> flight) {
    bool applied = false;
    try {
        QCoro::Task<std::optional<AuthSession>> fetch = self->controller_.refreshSpaces();
        std::optional<AuthSession> fresh =
            co_await withTimeout(self->clock_, kSpacesRefreshLimitMs, std::move(fetch));
        // Only the current flight, for the user it started for, while that
        // user is still signed in.
        if (self && self->spacesFlight_ == flight && fresh && fresh->userNo == flight->userNo
            && self->status_ == Status::Authed && self->userNo() == flight->userNo) {
            self->apply(std::move(fresh));
            applied = true;
        }
    } catch (const std::exception &error) {
        qCInfo(lcApp) << "island list refresh failed:" << error.what();
    }
    if (self && self->spacesFlight_ == flight)
        self->spacesFlight_.reset();
    flight->done.resolve(applied);
}

QCoro::Task<> AuthStore::sendOtp(QString phoneNumber, QString areaCode) {
    // Named arguments: GCC 12 mishandles temporaries inside co_await.
    PhoneOtpRequest request{phoneNumber, areaCode.isEmpty() ? kDefaultOtpAreaCode : areaCode};
    co_await controller_.sendOtp(std::move(request));
}

QCoro::Task<> AuthStore::verifyOtp(QString phoneNumber, QString otp, QString areaCode) {
    const QPointer<AuthStore> self(this);
    PhoneVerifyRequest request{phoneNumber, otp, areaCode.isEmpty() ? kDefaultOtpAreaCode : areaCode};
    AuthSession session = co_await controller_.verifyOtp(std::move(request));
    if (self)
        apply(std::move(session));
}

QCoro::Task<> AuthStore::sendEmailOtp(QString email) {
    EmailOtpRequest request{normalizeEmail(email)};
    co_await controller_.sendEmailOtp(std::move(request));
}

QCoro::Task<> AuthStore::verifyEmailOtp(QString email, QString otp) {
    const QPointer<AuthStore> self(this);
    EmailVerifyRequest request{normalizeEmail(email), otp};
    AuthSession session = co_await controller_.verifyEmailOtp(std::move(request));
    if (self)
        apply(std::move(session));
}

QCoro::Task<> AuthStore::googleLogin(QString idToken) {
    const QPointer<AuthStore> self(this);
    // Named first: GCC 12 destroys an aggregate temporary in a co_await twice.
    GoogleLoginRequest request{std::move(idToken)};
    AuthSession session = co_await controller_.googleLogin(std::move(request));
    if (self)
        apply(std::move(session));
}

QCoro::Task<> AuthStore::signOut() {
    const QPointer<AuthStore> self(this);
    std::exception_ptr failure;
    try {
        co_await controller_.signOut();
    } catch (...) {
        // The local sign-out happened; only clearing the store failed.
        failure = std::current_exception();
    }
    if (self)
        apply(std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
}

void AuthStore::handleUnauthorized() {
    if (status_ == Status::Anon || signingOut_)
        return;
    signingOut_ = true;
    [](QPointer<AuthStore> self) -> QCoro::Task<> {
        try {
            co_await self->signOut();
        } catch (const std::exception &error) {
            qCWarning(lcApp) << "sign-out after an unauthorised answer failed:" << error.what();
        }
        if (self)
            self->signingOut_ = false;
    }(this);
}

std::function<void()> AuthStore::registerAccountCleanup(AccountCleanup cleanup) {
    const quint64 id = nextCleanupId_++;
    cleanups_.emplace(id, std::move(cleanup));
    return [self = QPointer<AuthStore>(this), id] {
        if (self)
            self->cleanups_.erase(id);
    };
}

void AuthStore::apply(std::optional<AuthSession> session) {
    const QString previousUser = userNo();
    const Status status = session ? Status::Authed : Status::Anon;
    if (status == status_ && session == session_)
        return;
    session_ = std::move(session);
    status_ = status;
    if (!previousUser.isEmpty() && previousUser != userNo())
        runAccountCleanups(previousUser);
    emit changed();
}

void AuthStore::runAccountCleanups(const QString &previousUserNo) {
    for (const auto &[id, cleanup] : cleanups_) {
        // Each on its own turn of the event loop, so one cannot hold up another.
        QMetaObject::invokeMethod(
            this,
            [cleanup = cleanup, previousUserNo] {
                try {
                    cleanup(previousUserNo);
                } catch (...) {
                    qCWarning(lcApp) << "[Auth] Account storage cleanup failed";
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace plix::app
