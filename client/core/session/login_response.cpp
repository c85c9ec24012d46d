/*
 * Reads a login response from JSON with a tolerance chosen per field: only the status must be
 * present.
 */
#include "core/session/login_response.h"

#include "core/schema/schema.h"
#include "core/session/space_cards.h"

namespace plix {
LoginResponse readLoginResponse(const QJsonValue &value) {
    schema::Object o(value);
    // Braced initialisers run in written order, so the status is read before the fields that may
    // be missing.
    return {.status = o.required("status", schema::string),
            .newUser = o.optional("newUser", schema::boolean),
            .onboardingDecision = o.lenient("onboardingDecision", readOnboardingDecision),
            .accessToken = o.nullish("accessToken", schema::string).toOptional(),
            .refreshToken = o.nullish("refreshToken", schema::string).toOptional(),
            .spaces = o.optional("spaces", readSpaceCards)};
}

} // namespace plix
