#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix {

inline const QString ROUTE_HOME = QStringLiteral("/");
inline const QString ROUTE_LOGIN = QStringLiteral("/login");
inline const QString ROUTE_ADD_FRIENDS = QStringLiteral("/add-friends");
inline const QString ROUTE_ONBOARDING_PROFILE = QStringLiteral("/onboarding/profile");
inline const QString ROUTE_MY_QR = QStringLiteral("/my-qr");
inline const QString ROUTE_SETTINGS_PROFILE = QStringLiteral("/settings/profile");
inline const QString ROUTE_WEB = QStringLiteral("/web");
inline const QString ROUTE_GROUP_INVITE = QStringLiteral("/g/[token]");
inline const QString ROUTE_FRIEND_INVITE = QStringLiteral("/f/[token]");

// Where a signed-in user may arrive from the friend-finding landing.
inline const QStringList HUB_ARRIVAL_SEGMENTS{QStringLiteral("add-friends"), QStringLiteral("dock")};

// The screens of making a pair: the hub arrivals and the invite, scan,
// profile and chat screens reached from them.
const QStringList &pairingLineSegments();

// The first segment that is not a route group ("(main)", "(global)").
QString firstRouteSegment(const QStringList &segments);
bool isInRouteGroup(const QStringList &segments, const QString &group);

} // namespace plix
