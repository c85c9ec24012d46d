/*
 * Turns an outside link into a route with checked parameters, or into nothing. parseDeepLink first
 * applies limits common to all links, then tries the web, group and friend forms in that order,
 * and each form that matches decides the result alone. Nothing is stored and no navigation happens
 * here.
 */
#include "core/routing/deep_link.h"

#include "core/routing/group_invite_intent.h"
#include "core/routing/routes.h"
#include "core/routing/web_intent.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qsizetype kMaxLinkLength = 8192;

// At most one value; none when absent. False when repeated.
bool singleValue(const QUrlQuery &query, const QString &name, std::optional<QString> &value) {
    // Values are compared with their patterns after percent-decoding, so an encoded character
    // can't slip past as plain text.
    const QStringList values = query.allQueryItemValues(name, QUrl::FullyDecoded);
    if (values.size() > 1)
        return false;
    value = values.isEmpty() ? std::nullopt : std::optional(values.first());
    return true;
}

bool isShareAttribution(const QString &share) {
    static const QRegularExpression pattern(u"^[A-Za-z0-9._-]{1,64}$"_s);
    return pattern.match(share).hasMatch();
}

} // namespace

bool isValidFriendLinkToken(const QString &token) {
    // Leaves out 0, 1, I, L, O and their lower-case forms, which are easily confused when read or
    // typed.
    static const QRegularExpression pattern(u"^[2-9A-HJKMNP-Za-hjkmnp-z]{16,32}$"_s);
    return pattern.match(token).hasMatch();
}

std::optional<DeepLink> parseDeepLink(const QString &link, const WebLinkTrust &trust) {
    // Checked before parsing, so an oversized link costs no URL or pattern work.
    if (link.size() > kMaxLinkLength)
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"plix"_s || !url.userInfo().isEmpty() || url.port() != -1)
        return std::nullopt;
    if (url.host() == u"web"_s) {
        const auto target = parseWebIntent(link, trust);
        if (!target)
            return std::nullopt;
        return DeepLink{DeepLinkKind::Web, ROUTE_WEB, {{u"targetUrl"_s, *target}}};
    }
    QStringList path = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    path.prepend(url.host());
    const QUrlQuery query(url);
    if (path.size() == 2 && path.first() == u"g"_s) {
        std::optional<QString> region;
        if (!isValidGroupInviteToken(path.at(1)) || !singleValue(query, u"region"_s, region) ||
            (region && !isValidGroupInviteRegion(*region)))
            return std::nullopt;
        DeepLink result{DeepLinkKind::GroupInvite, ROUTE_GROUP_INVITE, {{u"token"_s, path.at(1)}}};
        if (region)
            result.params.append({u"region"_s, *region});
        return result;
    }
    if (!path.isEmpty() && path.first() == u"app"_s)
        path.removeFirst();
    if (path.size() == 2 && path.first() == u"f"_s) {
        std::optional<QString> share;
        // A bad or repeated `share` refuses the whole link instead of being dropped from it.
        if (!isValidFriendLinkToken(path.at(1)) || !singleValue(query, u"share"_s, share) ||
            (share && !isShareAttribution(*share)))
            return std::nullopt;
        DeepLink result{DeepLinkKind::FriendInvite, ROUTE_FRIEND_INVITE, {{u"token"_s, path.at(1)}}};
        if (share)
            result.params.append({u"share"_s, *share});
        return result;
    }
    return std::nullopt;
}

} // namespace plix
