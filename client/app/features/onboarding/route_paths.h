#pragma once

#include "core/routing/route_guard.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix::app {

// The router path of a route pattern: each "[name]" segment takes its
// parameter, percent-encoded as one component; the other parameters become
// the query. "/g/[token]" with token and region gives "/g/<token>?region=us".
QString routePath(const QString &route, const RouteParams &params = {});

// The segments the guard reads for a router path: the query dropped, the
// sign-in screens inside "(global)".
QStringList routeSegments(const QString &path);

} // namespace plix::app
