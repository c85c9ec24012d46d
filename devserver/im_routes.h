#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// The IM endpoints a member uses besides sending: pages, batch-pull, read
// marks, notification settings, hide/unhide, search, participants, the
// sending endpoint, and the account's notification preferences.
void addImRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
