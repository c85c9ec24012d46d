#pragma once

#include <QtCore/QString>

namespace plix::devserver {

class Router;
struct ServiceContext;

// /api/auth/... and /api/me/deactivate.
void addAuthRoutes(Router &router, ServiceContext &context);

// Signing purpose of development identity tokens: they stand in for Google's
// ID tokens until the browser sign-in exists, and only this service mints
// them (POST /__dev/google-id-token).
QString googleIdentityPurpose();

} // namespace plix::devserver
