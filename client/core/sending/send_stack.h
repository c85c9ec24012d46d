#pragma once

#include "core/sending/message_sender.h"

#include <functional>
#include <memory>

namespace plix {

class AppActivity;
class EndpointRegistry;
class HttpClient;
class ImEndpointsApi;
class ImMessageActionsApi;
class ImParticipantsApi;
class ImSendContext;

struct SendStackDeps {
    HttpClient *http = nullptr; // the signed-in client
    KeyValueStore *storage = nullptr;
    Clock *clock = nullptr;
    AppActivity *activity = nullptr; // the send time-out is checked again when it turns active
    // The signed-in user's number, empty when signed out.
    std::function<QString()> userNo;
    QString platformVersion;
    // The sender's hooks and market; its clock, API, context and storage are set here.
    MessageSenderDeps sender;
};

// The send path as every front end builds it: the HTTP client with the
// message-send time-out, the message and endpoint APIs, the endpoint registry,
// the send context and the sender. The dependencies must outlive it.
class SendStack {
public:
    explicit SendStack(SendStackDeps deps);
    ~SendStack();
    SendStack(const SendStack &) = delete;
    SendStack &operator=(const SendStack &) = delete;

    MessageSender &sender() const { return *sender_; }
    ImMessageActionsApi &actions() const { return *actions_; }
    EndpointRegistry &endpoints() const { return *registry_; }
    ImSendContext &context() const { return *context_; }
    // "<API base URL>|<user number>", or empty when signed out.
    QString currentAccount() const;

private:
    std::function<QString()> userNo_;
    std::unique_ptr<HttpClient> sendHttp_;
    std::unique_ptr<ImMessageActionsApi> actions_;
    std::unique_ptr<ImEndpointsApi> endpointsApi_;
    std::unique_ptr<ImParticipantsApi> participants_;
    std::unique_ptr<EndpointRegistry> registry_;
    std::unique_ptr<ImSendContext> context_;
    std::unique_ptr<MessageSender> sender_;
};

} // namespace plix
