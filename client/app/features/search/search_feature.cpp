/*
 * Builds a new search view-model on each call from the session's HTTP client, the inbox's groups
 * and the router, and ties it to the screen that asked.
 */
#include "app/features/search/search_feature.h"

#include "app/features/inbox/inbox_feature.h"
#include "app/features/search/conversation_search_view.h"
#include "app/root/app_services.h"
#include "core/session/session_http_stack.h"

namespace plix::app {

SearchFeature::SearchFeature(AppServices &services, InboxFeature &inbox) : services_(services), inbox_(inbox) {}

ConversationSearchView *SearchFeature::openScreen(QObject *screen) {
    return ownedByScreen(new ConversationSearchView(services_.session.http(), inbox_.groups(), services_.router), screen);
}

} // namespace plix::app
