/*
 * Keeps a copy of the session's access token and emits accessTokenChanged when a session change
 * brings a different one. The constructor reads the current session, then subscribes; a refresh is
 * only started here, and its result comes back through that subscription.
 */
#include "core/realtime/session_token_source.h"

#include "core/session/auth_controller.h"

#include <QtCore/QPointer>

namespace plix {

SessionTokenSource::SessionTokenSource(AuthController &controller, QObject *parent)
    : RealtimeTokenSource(parent), controller_(&controller) {
    if (const auto &session = controller.getSession())
        token_ = session->accessToken;
    unsubscribe_ = controller.subscribeSession(
        [self = QPointer(this)](const SessionChange &change) -> std::optional<QCoro::Task<>> {
            if (!self)
                return std::nullopt;
            const QString token = change.session ? change.session->accessToken : QString();
            // A change that keeps the token stays silent. The copy is updated before the signal,
            // so a slot calling accessToken() reads the new value.
            if (token != self->token_) {
                self->token_ = token;
                emit self->accessTokenChanged();
            }
            return std::nullopt;
        });
}

void SessionTokenSource::requestFreshToken() {
    if (!controller_ || !controller_->getSession())
        return;
    // Nobody waits: the new token arrives through the session listener.
    [[maybe_unused]] auto refreshing = controller_->refreshSession();
}

SessionTokenSource::~SessionTokenSource() {
    if (unsubscribe_)
        unsubscribe_();
}

} // namespace plix
