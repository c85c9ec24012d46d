/*
 * Turns path patterns into lists of segments when routes are added, then scans them in that order
 * for the first whose segments and method both fit a request.
 */
#include "devserver/router.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {

void Router::add(const QByteArray &method, const QString &pattern, Access access, RouteHandler handler) {
    insert({method, {}, access, std::move(handler), {}}, pattern);
}

void Router::addRead(const QByteArray &method, const QString &pattern, Access access, ReadHandler handler) {
    insert({method, {}, access, {}, std::move(handler)}, pattern);
}

void Router::insert(Route route, const QString &pattern) {
    // Empty segments are dropped, so "/api/im/conversations/{id}" is stored as api, im,
    // conversations, {}.
    for (const auto &segment : pattern.split(u'/', Qt::SkipEmptyParts))
        route.pattern.append(segment.startsWith(u'{') ? u"{}"_s : segment);
    routes_.push_back(std::move(route));
}

Router::Match Router::match(const HttpRequest &request) const {
    Match result;
    for (const auto &route : routes_) {
        if (route.pattern.size() != request.segments.size())
            continue;
        QStringList params;
        bool same = true;
        for (qsizetype i = 0; i < route.pattern.size() && same; ++i) {
            if (route.pattern[i] == u"{}"_s)
                params.append(request.segments[i]);
            else
                same = route.pattern[i] == request.segments[i];
        }
        if (!same)
            continue;
        // A fitting path with another method only sets this flag, and the scan goes on to later
        // routes.
        result.pathKnown = true;
        if (route.method == request.method) {
            // Points into routes_, so adding a route later may leave the match dangling.
            result.route = &route;
            result.params = params;
            return result;
        }
    }
    return result;
}

} // namespace plix::devserver
