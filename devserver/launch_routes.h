#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix::devserver {

class Router;
struct ServiceContext;

// GET /api/launch and /api/launch/settings.
void addLaunchRoutes(Router &router, ServiceContext &context);

// The configuration served without --launch.
QJsonObject defaultLaunchConfig();

} // namespace plix::devserver
