/*
 * Posts an endpoint registration as JSON to the upsert path and reads the answer with its schema,
 * passing the abort signal along with the request.
 */
#include "core/im/im_endpoints_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"

using namespace Qt::StringLiterals;

namespace plix {

QCoro::Task<ImEndpointUpsertResponse> ImEndpointsApi::upsertEndpoint(ImEndpointRegistration registration,
                                                                     AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/endpoints/upsert"_s,
                                 im::options(std::move(signal), writeEndpointRegistration(registration))),
                      readImEndpointUpsertResponse);
}

} // namespace plix
