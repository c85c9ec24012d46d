#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// GET /api/spaces.
void addSpaceRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
