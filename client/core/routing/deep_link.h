#pragma once

#include "core/routing/route_guard.h"
#include "core/routing/web_link_trust.h"

#include <optional>

namespace plix {

enum class DeepLinkKind { Web, GroupInvite, FriendInvite };

struct DeepLink {
    DeepLinkKind kind = DeepLinkKind::Web;
    QString route; // ROUTE_WEB, ROUTE_GROUP_INVITE or ROUTE_FRIEND_INVITE
    RouteParams params;

    bool operator==(const DeepLink &) const = default;
};

// Reads a "plix:" link from outside: "plix://web?targetUrl=<url>",
// "plix://g/<token>[?region=us|cn]", "plix://f/<token>[?share=<value>]" (also
// "plix://app/f/..."). Every token and value is checked against its pattern;
// anything else gives none.
std::optional<DeepLink> parseDeepLink(const QString &link, const WebLinkTrust &trust);

bool isValidFriendLinkToken(const QString &token);

} // namespace plix
