#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// The AI companion's endpoints under /api/im/big-octopus, the island agent's
// settings under /api/spaces/{spaceNo}, the scripted agent that answers, and
// the test control POST /__dev/companion.
void addCompanionRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
