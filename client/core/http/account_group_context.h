#pragma once

#include "core/http/group_request_context.h"
#include "core/http/http_session.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace plix {

// The account scope of every account-bound result: "<API origin>|<userNo>".
QString accountScope(const QString &apiOrigin, const QString &userNo);

// The group request context bound to the current account scope.
class AccountGroupContext {
public:
    AccountGroupContext(GroupRequestContext &context, std::function<QString()> apiOrigin, const HttpSession &session);

    QString currentScope() const;
    GroupRequestContext &context() const { return context_; }

    // Observes a payload under the current scope as the signed-in user.
    void observeGroupResources(const QJsonValue &resource);
    // The header value a write to the conversation would carry now.
    std::optional<QString> captureGroupWriteContext(const QString &conversationId) const;
    // The current scope when `isCrossRegionGroupConversation` says the
    // conversation is the group conversation of a cross-region island.
    std::optional<QString> getReminderWriteScope(
        const QString &conversationId, const std::function<bool(const QString &)> &isCrossRegionGroupConversation) const;

private:
    GroupRequestContext &context_;
    std::function<QString()> apiOrigin_;
    const HttpSession &session_;
};

} // namespace plix
