/*
 * Declares the single call that registers an endpoint, made over an HttpClient that the class
 * borrows and that must outlive it.
 */
#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>

namespace plix {

class HttpClient;

// The device's sending identity.
class ImEndpointsApi {
public:
    explicit ImEndpointsApi(HttpClient &http) : http_(http) {}

    QCoro::Task<ImEndpointUpsertResponse> upsertEndpoint(ImEndpointRegistration registration, AbortSignal signal = {});

private:
    HttpClient &http_;
};

} // namespace plix
