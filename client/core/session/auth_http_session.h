#pragma once

#include "core/http/http_session.h"

#include <QtCore/QPointer>

namespace plix {

class AuthController;

// The HTTP client's view of the session controller. The client is built
// before the controller (whose API uses the client), so the controller is
// attached afterwards; until then, and after it is gone, it reads as signed
// out.
class AuthHttpSession final : public HttpSession {
public:
    AuthHttpSession() = default;
    explicit AuthHttpSession(AuthController &controller);

    void attach(AuthController &controller);

    QString accessToken() const override;
    QString userNo() const override;
    // Joins the controller's single-flight refresh; the HTTP client sees
    // whether the token changed.
    QCoro::Task<> refreshSession() override;

private:
    QPointer<AuthController> controller_;
};

} // namespace plix
