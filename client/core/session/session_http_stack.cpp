/*
 * Builds the session store, HTTP clients, auth API and controller, and closes a loop between them:
 * the controller calls the API, the API uses the HTTP client, and that client reads its tokens
 * from the controller. httpSession_ makes this possible, as it exists before the controller and is
 * attached in the last step. Several parts keep pointers to members, so the stack has to stay
 * where it was built.
 */
#include "core/session/session_http_stack.h"

#include "core/env/base_query.h"
#include "core/env/environment_state.h"
#include "core/http/app_http_client.h"
#include "core/http/group_request_context.h"
#include "core/http/shared_reads.h"
#include "core/session/auth_api.h"
#include "core/session/auth_controller.h"
#include "core/session/refresh_lock.h"
#include "core/session/session_store.h"

namespace plix {

SessionHttpStack::SessionHttpStack(SessionHttpStackDeps deps) {
    // The store calls this function again for each save, load or clear, so tokens are filed under
    // the base URL in force at that moment.
    sessionStore_ = createSessionStore(*deps.storage, *deps.secrets, [] { return resolveApiBaseUrl(); }, deps.workPool);
    if (!deps.profileDir.isEmpty())
        refreshLock_ = createProfileRefreshLock(deps.profileDir, *deps.clock);
    groupContext_ = createGroupRequestContext();
    accountGroups_ = std::make_unique<AccountGroupContext>(*groupContext_, [] { return resolveApiBaseUrl(); },
                                                           httpSession_);
    authErrors_.onUnauthorized = std::move(deps.onUnauthorized);
    appHttp_ = createAppHttpClient({
        .transport = deps.transport,
        .session = &httpSession_,
        .groups = accountGroups_.get(),
        .authErrorHandler = &authErrors_,
        .analytics = &analytics_,
        .clock = deps.clock,
        .apiBaseUrl = [] { return resolveApiBaseUrl(); },
        .baseQuery = [market = deps.market] { return getBaseQuery(market); },
        .displayLocale = deps.displayLocale ? std::move(deps.displayLocale)
                                            : [] { return std::optional<QString>(); },
        .parsePool = deps.workPool,
    });
    // The scope joins base URL and user, so it changes when either does.
    http_ = createSharedReadHttpClient(*appHttp_, {.clock = deps.clock, .scope = [session = &httpSession_] {
                                                       return resolveApiBaseUrl() + u'|' + session->userNo();
                                                   }});
    authApi_ = createAuthApi(*http_);
    controller_ = std::make_unique<AuthController>(*authApi_, *sessionStore_, nullptr, LoginHeaderSource(),
                                                   refreshLock_.get());
    httpSession_.attach(*controller_);
}

// Defined here because destroying the unique_ptr members needs complete types, which the header
// only forward-declares.
SessionHttpStack::~SessionHttpStack() = default;

} // namespace plix
