#pragma once

#include "core/realtime/realtime_session.h"

#include <QtCore/QPointer>

#include <functional>

namespace plix {

class AuthController;

// The realtime line's view of the session controller: the current access
// token, and word whenever a sign-in, refresh or sign-out changes it.
class SessionTokenSource final : public RealtimeTokenSource {
    Q_OBJECT
public:
    // `controller` must outlive this object.
    explicit SessionTokenSource(AuthController &controller, QObject *parent = nullptr);
    ~SessionTokenSource() override;

    QString accessToken() const override { return token_; }
    // The controller's refresh, a single flight.
    void requestFreshToken() override;

private:
    QPointer<AuthController> controller_;
    QString token_;
    std::function<void()> unsubscribe_;
};

} // namespace plix
