/*
 * Builds the objects of the send path in dependency order, each one given those made before it,
 * and names the account they serve. Message actions go through sendHttp_, while endpoints and
 * participants use the client passed in.
 */
#include "core/sending/send_stack.h"

#include "core/env/environment_state.h"
#include "core/http/message_send_http_client.h"
#include "core/im/endpoint_registry.h"
#include "core/im/im_endpoints_api.h"
#include "core/im/im_message_actions_api.h"
#include "core/im/im_participants_api.h"
#include "core/sending/send_context.h"

using namespace Qt::StringLiterals;

namespace plix {

SendStack::SendStack(SendStackDeps deps) : userNo_(std::move(deps.userNo)) {
    sendHttp_ = createMessageSendHttpClient(*deps.http, *deps.clock, *deps.activity);
    actions_ = std::make_unique<ImMessageActionsApi>(*sendHttp_);
    endpointsApi_ = std::make_unique<ImEndpointsApi>(*deps.http);
    participants_ = std::make_unique<ImParticipantsApi>(*deps.http);
    // The scope is worked out at each call of the lambda, so a later sign-in is picked up without
    // rebuilding the registry.
    registry_ = std::make_unique<EndpointRegistry>(
        *endpointsApi_, *deps.storage,
        [userNo = userNo_] { return EndpointScope{userNo(), resolveApiBaseUrl()}; }, deps.platformVersion);
    context_ = std::make_unique<ImSendContext>(*participants_, *registry_);
    MessageSenderDeps senderDeps = std::move(deps.sender);
    senderDeps.clock = deps.clock;
    senderDeps.api = actions_.get();
    senderDeps.context = context_.get();
    senderDeps.storage = deps.storage;
    sender_ = std::make_unique<MessageSender>(std::move(senderDeps));
}

// Defined here, where the forward-declared member types are complete, as unique_ptr needs to
// delete them.
SendStack::~SendStack() = default;

QString SendStack::currentAccount() const {
    const QString userNo = userNo_();
    return userNo.isEmpty() ? QString() : resolveApiBaseUrl() + u'|' + userNo;
}

} // namespace plix
