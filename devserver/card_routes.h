#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// The card endpoints of the IM API ("cards/state", "cards/{id}/actions") and
// their test controls under /__dev/cards.
void addCardRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
