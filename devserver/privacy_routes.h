#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// /api/me/private-mode (read, versioned change), its per-island flag and the
// user's own social content; changes are pushed as "privacy.changed" and
// "island.privacy.changed".
void addPrivacyRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
