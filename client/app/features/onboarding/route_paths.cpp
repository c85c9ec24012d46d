/*
 * Turns route patterns with parameters into router paths, and router paths back into the segments
 * of a route.
 */
#include "app/features/onboarding/route_paths.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix::app {

QString routePath(const QString &route, const RouteParams &params) {
    RouteParams rest = params;
    QStringList segments = route.split(u'/', Qt::SkipEmptyParts);
    for (QString &segment : segments) {
        // Literal segments pass through unencoded.
        if (!segment.startsWith(u'[') || !segment.endsWith(u']'))
            continue;
        const QString name = segment.sliced(1, segment.size() - 2);
        const auto found = std::find_if(rest.begin(), rest.end(), [&](const auto &p) { return p.first == name; });
        // A missing parameter leaves an empty segment, so "/g/[token]" without a token becomes
        // "/g/".
        const QString value = found == rest.end() ? QString() : found->second;
        // Used parameters leave the list, and whatever remains afterwards forms the query.
        if (found != rest.end())
            rest.erase(found);
        segment = QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    QString path = u"/"_s + segments.join(u'/');
    if (!rest.isEmpty()) {
        QStringList query;
        for (const auto &[name, value] : std::as_const(rest))
            query << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
        path += u"?"_s + query.join(u'&');
    }
    return path;
}

QStringList routeSegments(const QString &path) {
    QStringList segments = path.section(u'?', 0, 0).split(u'/', Qt::SkipEmptyParts);
    // "/login/sms?x=1" becomes "(global)", "login", "sms"; a path with no segments stays an empty
    // list.
    if (!segments.isEmpty() && segments.first() == u"login"_s)
        segments.prepend(u"(global)"_s);
    return segments;
}

} // namespace plix::app
