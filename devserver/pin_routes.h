#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// GET /api/me/island-pins and PUT /api/me/island-pins/{conversationId}.
void addPinRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
