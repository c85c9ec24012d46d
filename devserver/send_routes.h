#pragma once

namespace plix::devserver {

class Router;
struct ServiceContext;

// POST /api/im/messages/send and /sendBatch, recall and delete-for-me.
void addSendRoutes(Router &router, ServiceContext &context);

} // namespace plix::devserver
