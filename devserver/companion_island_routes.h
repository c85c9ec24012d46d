#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// The island agent's settings: reply mode, personas, name and avatar, and
// the member's private AI conversation.
void addCompanionIslandRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
