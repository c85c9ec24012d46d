/*
 * Answers the HTTP client's questions about the signed-in user from the attached controller,
 * reading its session anew on each call so that no token is cached here. Refresh requests are
 * passed on and their result is dropped.
 */
#include "core/session/auth_http_session.h"

#include "core/session/auth_controller.h"

namespace plix {
namespace {

// Owns the controller's task while it runs; an exception thrown by the refresh still reaches the
// caller.
QCoro::Task<> awaitRefresh(QCoro::Task<std::optional<AuthSession>> refresh) {
    co_await std::move(refresh);
}

QCoro::Task<> nothingToRefresh() {
    co_return;
}

} // namespace

AuthHttpSession::AuthHttpSession(AuthController &controller) : controller_(&controller) {}

void AuthHttpSession::attach(AuthController &controller) {
    controller_ = &controller;
}

QString AuthHttpSession::accessToken() const {
    if (!controller_ || !controller_->getSession())
        return {};
    return controller_->getSession()->accessToken;
}

QString AuthHttpSession::userNo() const {
    if (!controller_ || !controller_->getSession())
        return {};
    return controller_->getSession()->userNo;
}

// Not a coroutine itself, so the null check and the controller call happen before this returns.
QCoro::Task<> AuthHttpSession::refreshSession() {
    if (!controller_)
        return nothingToRefresh();
    return awaitRefresh(controller_->refreshSession());
}

} // namespace plix
