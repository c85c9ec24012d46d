#pragma once

#include "app/features/session/sign_in_service.h"
#include "core/session/auth_session.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace plix {
class AuthController;
class Clock;
}

namespace plix::app {

// The screens' mirror of the session controller: a status and the session,
// kept in step with every change the controller makes (sign-in, refresh,
// sign-out, a refresh that signed out), and the account operations.
class AuthStore : public QObject, public SignInService {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString userNo READ userNo NOTIFY changed)

public:
    enum class Status { Loading, Anon, Authed };
    Q_ENUM(Status)
    using AccountCleanup = std::function<void(const QString &previousUserNo)>;

    static constexpr qint64 kSpacesRefreshLimitMs = 10'000;

    // The controller and clock must outlive the store.
    AuthStore(AuthController &controller, Clock &clock, QObject *parent = nullptr);
    ~AuthStore() override;

    Status status() const { return status_; }
    QString userNo() const { return session_ ? session_->userNo : QString(); }
    const std::optional<AuthSession> &session() const { return session_; }

    // Restores the stored session (the status leaves Loading as soon as it
    // is read), refreshes it at once, then the island list. A failure to
    // read it is rethrown and leaves the status at Loading.
    QCoro::Task<> bootstrap();
    // The island list, single flight per user within kSpacesRefreshLimitMs.
    // True when a fresh list was applied; false when signed out, after an
    // account change, on a failure or a time-out.
    QCoro::Task<bool> refreshSpaces();

    QCoro::Task<> sendOtp(QString phoneNumber, QString areaCode) override;
    QCoro::Task<> verifyOtp(QString phoneNumber, QString otp, QString areaCode) override;
    QCoro::Task<> sendEmailOtp(QString email) override;
    QCoro::Task<> verifyEmailOtp(QString email, QString otp) override;
    QCoro::Task<> googleLogin(QString idToken) override;
    QCoro::Task<> signOut();

    // The HTTP client's unauthorised handler: signs out unless signed out.
    void handleUnauthorized();

    // Called with the previous user number whenever the account changes;
    // returns the function that unregisters it.
    std::function<void()> registerAccountCleanup(AccountCleanup cleanup);

signals:
    void changed();

private:
    struct SpacesFlight;
    static QCoro::Task<> runSpacesFlight(QPointer<AuthStore> self, std::shared_ptr<SpacesFlight> flight);
    void apply(std::optional<AuthSession> session);
    void runAccountCleanups(const QString &previousUserNo);

    AuthController &controller_;
    Clock &clock_;
    std::shared_ptr<SpacesFlight> spacesFlight_;
    std::function<void()> unsubscribe_;
    Status status_ = Status::Loading;
    std::optional<AuthSession> session_;
    std::map<quint64, AccountCleanup> cleanups_;
    quint64 nextCleanupId_ = 0;
    bool signingOut_ = false;
};

} // namespace plix::app
