#pragma once

namespace plix::devserver {

class Router;
class UploadStorage;
struct ServiceContext;

// GET /api/attachment/oss/signature, POST /api/im/messages/{id}/transcribe,
// and their test switches POST /__dev/uploads.
void addUploadRoutes(Router &router, ServiceContext &context, UploadStorage &storage);

} // namespace plix::devserver
