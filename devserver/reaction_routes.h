#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// Reactions on messages (catalog, add and remove with their realtime push),
// the sticker catalogs and custom stickers, the link check, and the test
// control of the link check: POST /__dev/link-check {allow?, deny?, delayMs?}
// and of the custom sticker limit: POST /__dev/memes {customLimit}.
void addReactionRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
