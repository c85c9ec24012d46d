/*
 * Ties the group request context to the account and API origin in force. The scope is worked out
 * afresh at each call, so a sign-in or environment switch takes effect without a reset here.
 */
#include "core/http/account_group_context.h"

#include "core/http/request_url.h"

using namespace Qt::StringLiterals;

namespace plix {

QString accountScope(const QString &apiOrigin, const QString &userNo) {
    // Origin "o" and user "7" give "o|7".
    return apiOrigin + u'|' + userNo;
}

AccountGroupContext::AccountGroupContext(GroupRequestContext &context, std::function<QString()> apiOrigin,
                                         const HttpSession &session)
    : context_(context), apiOrigin_(std::move(apiOrigin)), session_(session) {}

QString AccountGroupContext::currentScope() const {
    return accountScope(apiOrigin_(), session_.userNo());
}

void AccountGroupContext::observeGroupResources(const QJsonValue &resource) {
    context_.observe(currentScope(), resource, session_.userNo());
}

std::optional<QString> AccountGroupContext::captureGroupWriteContext(const QString &conversationId) const {
    // No body or query is passed, so the path alone names the conversation; encoding keeps a slash
    // in the id from splitting it.
    return context_.header(currentScope(), u"/api/im/conversations/"_s + encodeUriComponent(conversationId), {}, {});
}

std::optional<QString> AccountGroupContext::getReminderWriteScope(
    const QString &conversationId, const std::function<bool(const QString &)> &isCrossRegionGroupConversation) const {
    // An empty callback counts as "not cross-region" and is tested first, since calling it would
    // throw.
    if (!isCrossRegionGroupConversation || !isCrossRegionGroupConversation(conversationId))
        return std::nullopt;
    return currentScope();
}

} // namespace plix
