#pragma once

namespace plix::devserver {

class Router;

// GET /api/spaces, answered on a read worker.
void addSpaceRoutes(Router &router);

} // namespace plix::devserver
