#pragma once

#include "core/routing/me_profile.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace plix {
class HttpClient;
}

namespace plix::app {

// The signed-in user's own profile, cached for the guard and the screens.
// Answers for another user than the current one are dropped.
class ProfileStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool needsProfileSetup READ needsProfileSetup NOTIFY changed)
    Q_PROPERTY(QString nickname READ nickname NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)

public:
    // `http` must outlive the store; `currentUserNo` is empty when signed out.
    ProfileStore(HttpClient &http, std::function<QString()> currentUserNo, QObject *parent = nullptr);

    const std::optional<MeProfile> &profile() const { return profile_; }
    bool loaded() const { return profile_.has_value(); }
    bool needsProfileSetup() const { return plix::needsProfileSetup(profile_); }
    QString nickname() const { return profile_ ? profile_->nickname.value_or(QString()) : QString(); }
    QString avatar() const { return profile_ ? profile_->avatar.value_or(QString()) : QString(); }

    // Reads the profile of the current user; a failure is logged and leaves
    // the cache as it was. Never throws.
    QCoro::Task<> load();
    // Saves nickname and avatar (none keeps the avatar) and caches the answer.
    // Rethrows the service's error; throws ScopeChangedError when the user
    // changed meanwhile.
    QCoro::Task<MeProfile> setUp(QString nickname, std::optional<QString> avatar);
    // Sign-out or another user.
    void clear();

signals:
    void changed();

private:
    bool accept(const MeProfile &profile, quint64 generation);

    HttpClient &http_;
    std::function<QString()> currentUserNo_;
    std::optional<MeProfile> profile_;
    quint64 generation_ = 0;
};

} // namespace plix::app
