#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// The test-control surface under /__dev/ (loopback callers with the admin key).
void addDevRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
