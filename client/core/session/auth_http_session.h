#pragma once

#include "core/http/http_session.h"

#include <QtCore/QPointer>

namespace plix {

class AuthController;

// The HTTP client's view of the session controller.
class AuthHttpSession final : public HttpSession {
public:
    explicit AuthHttpSession(AuthController &controller);

    QString accessToken() const override;
    QString userNo() const override;
    // Joins the controller's single-flight refresh; the HTTP client sees
    // whether the token changed.
    QCoro::Task<> refreshSession() override;

private:
    QPointer<AuthController> controller_;
};

} // namespace plix
