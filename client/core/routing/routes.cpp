/*
 * Answers questions about a route given as a list of segments, in which a name in parentheses is a
 * group and not a screen.
 */
#include "core/routing/routes.h"

using namespace Qt::StringLiterals;

namespace plix {

const QStringList &pairingLineSegments() {
    static const QStringList segments = HUB_ARRIVAL_SEGMENTS + QStringList{u"f"_s,    u"g"_s,    u"groups"_s,
                                                                           u"scan"_s, u"my-qr"_s, u"chat"_s,
                                                                           u"friend-profile"_s, u"profile"_s};
    return segments;
}

// "(main)", "chat" gives "chat"; an empty list, or one of groups only, gives an empty string.
QString firstRouteSegment(const QStringList &segments) {
    for (const QString &segment : segments) {
        if (!segment.startsWith(u'('))
            return segment;
    }
    return {};
}

// Only the outermost segment counts; a group nested deeper does not match.
bool isInRouteGroup(const QStringList &segments, const QString &group) {
    return !segments.isEmpty() && segments.first() == group;
}

} // namespace plix
