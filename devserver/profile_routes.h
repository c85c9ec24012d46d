#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// /api/me/profile, /api/me/display-locale, /api/me/desktop-presence.
void addProfileRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
