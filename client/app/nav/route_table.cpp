/*
 * Turns a path such as "/dock/7?sort=new" into the table row that fits it best, together with its
 * parameters, and names the QML page for a row. matchRoute() cuts off the query, splits the rest
 * into segments and has rank() score the rows against them; the highest score wins, and the query
 * items join the winner's parameters last. pageOf() can then be given the matched row. No state is
 * kept between calls: what they share is the constant table, into which the results point.
 */
#include "app/nav/route_table.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// A row holds a pattern, a kind, a dotted text key and, if it has one of its own, a QML page;
// pageOf() supplies the page for the others. In a pattern, [name] takes one segment and [...name]
// takes all that remain. Row order gives no priority between overlapping patterns, as rank()
// decides there. The toString() calls mean the array is filled during static initialisation, so
// look routes up after that, not from another file's static initialiser.
const auto kTable = std::to_array<RouteEntry>({
        {u"/"_s, RouteKind::Tab, u"tabs.messages"_s, kTabFramePage.toString()},
        {u"/+not-found"_s, RouteKind::Screen, u"screens.notFound"_s, u"nav/NotFoundScreen.qml"_s},
        {u"/add-friends"_s, RouteKind::Placeholder, u"screens.addFriends"_s},
        {u"/add-friends/requests"_s, RouteKind::Placeholder, u"screens.friendRequests"_s},
        {u"/app"_s, RouteKind::Placeholder, u"screens.miniApps"_s},
        {u"/app/[...wechat]"_s, RouteKind::Placeholder, u"screens.miniApps"_s},
        {u"/app/host"_s, RouteKind::Placeholder, u"screens.miniApps"_s},
        {u"/app/invite/[code]"_s, RouteKind::Placeholder, u"screens.miniApps"_s},
        {u"/archive/[spaceNo]"_s, RouteKind::Placeholder, u"screens.archive"_s},
        {u"/avatar-frame-shop"_s, RouteKind::PhoneApp, u"screens.decoration"_s},
        {u"/chat-fragment/[messageId]"_s, RouteKind::Placeholder, u"screens.chatHistory"_s},
        {u"/chat-history/[conversationId]"_s, RouteKind::Screen, u"screens.chatHistory"_s,
         u"features/chat/ChatHistoryScreen.qml"_s},
        {u"/chat-search/[conversationId]"_s, RouteKind::Screen, u"screens.chatSearch"_s,
         u"features/chat/ChatSearchScreen.qml"_s},
        {u"/chat/big-octopus"_s, RouteKind::Screen, u"screens.companion"_s,
         u"features/companion/CompanionScreen.qml"_s},
        {u"/chat/big-octopus/settings"_s, RouteKind::Screen, u"screens.companionSettings"_s,
         u"features/companion/CompanionSettingsScreen.qml"_s},
        {u"/chat/dm/[conversationId]"_s, RouteKind::Screen, u"screens.conversation"_s,
         u"features/chat/ChatScreen.qml"_s},
        {u"/chat/group/[conversationId]"_s, RouteKind::Screen, u"screens.conversation"_s,
         u"features/chat/ChatScreen.qml"_s},
        {u"/conversations/search"_s, RouteKind::Screen, u"screens.chatSearch"_s,
         u"features/search/ConversationSearchScreen.qml"_s},
        {u"/costume"_s, RouteKind::PhoneApp, u"screens.decoration"_s},
        {u"/cross-region-consent"_s, RouteKind::Placeholder, u"screens.crossRegion"_s},
        {u"/debug"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/groups-visual"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/inline-emoji"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/material-first-meet"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/material-onboarding"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/material-templates"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/oyster-furniture"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/recharge"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/debug/web-capabilities"_s, RouteKind::Debug, u"screens.debug"_s},
        {u"/divination"_s, RouteKind::PhoneApp, u"screens.divination"_s},
        {u"/divination/qian"_s, RouteKind::PhoneApp, u"screens.divination"_s},
        {u"/divination/tarot"_s, RouteKind::PhoneApp, u"screens.divination"_s},
        {u"/dm/[conversationId]"_s, RouteKind::Placeholder, u"screens.chatSettings"_s},
        {u"/dock"_s, RouteKind::Tab, u"tabs.dock"_s, kTabFramePage.toString()},
        {u"/dock/[id]"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/[id]/compose"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/categories"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/comment/[commentId]"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/compose"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/notifications"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/post/[postId]"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/recruitment-skills"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/search"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/dock/user/[userNo]"_s, RouteKind::Placeholder, u"tabs.dock"_s},
        {u"/f/[token]"_s, RouteKind::Placeholder, u"screens.invite"_s},
        {u"/favorites"_s, RouteKind::Placeholder, u"screens.favorites"_s},
        {u"/favorites/[favoriteId]"_s, RouteKind::Placeholder, u"screens.favorites"_s},
        {u"/favorites/send"_s, RouteKind::Placeholder, u"screens.favorites"_s},
        {u"/feedback"_s, RouteKind::Placeholder, u"screens.feedback"_s},
        {u"/feedback/[threadId]"_s, RouteKind::Placeholder, u"screens.feedback"_s},
        {u"/feedback/new"_s, RouteKind::Placeholder, u"screens.feedback"_s},
        {u"/friend-profile"_s, RouteKind::Placeholder, u"screens.profile"_s},
        {u"/g/[token]"_s, RouteKind::Placeholder, u"screens.invite"_s},
        {u"/game/host"_s, RouteKind::Placeholder, u"screens.games"_s},
        {u"/gifts/[spaceNo]"_s, RouteKind::PhoneApp, u"screens.gifts"_s},
        {u"/group-introduction/[groupNo]"_s, RouteKind::Placeholder, u"screens.groups"_s},
        {u"/group/[conversationId]"_s, RouteKind::Placeholder, u"screens.chatSettings"_s},
        {u"/groups/create"_s, RouteKind::Placeholder, u"screens.groups"_s},
        {u"/groups/private-history"_s, RouteKind::Placeholder, u"screens.groups"_s},
        {u"/invite/[code]"_s, RouteKind::Placeholder, u"screens.invite"_s},
        {u"/link-webview"_s, RouteKind::Placeholder, u"screens.web"_s},
        {u"/login"_s, RouteKind::Screen, u"screens.signIn"_s, u"features/session/LoginScreen.qml"_s},
        {u"/me"_s, RouteKind::Tab, u"tabs.me"_s, kTabFramePage.toString()},
        {u"/missions"_s, RouteKind::Tab, u"tabs.missions"_s, kTabFramePage.toString()},
        {u"/missions/daily"_s, RouteKind::Placeholder, u"tabs.missions"_s},
        {u"/missions/newbie"_s, RouteKind::Placeholder, u"tabs.missions"_s},
        {u"/my-qr"_s, RouteKind::Placeholder, u"screens.addFriends"_s},
        {u"/nbti"_s, RouteKind::PhoneApp, u"screens.personality"_s},
        {u"/notebook/[conversationId]"_s, RouteKind::Placeholder, u"screens.notebook"_s},
        {u"/notebook/[conversationId]/note"_s, RouteKind::Placeholder, u"screens.notebook"_s},
        {u"/notebook/[conversationId]/photos"_s, RouteKind::Placeholder, u"screens.notebook"_s},
        {u"/notebook/[conversationId]/trash"_s, RouteKind::Placeholder, u"screens.notebook"_s},
        {u"/notebook/[conversationId]/trash-note"_s, RouteKind::Placeholder, u"screens.notebook"_s},
        {u"/onboarding/material"_s, RouteKind::Placeholder, u"screens.onboarding"_s},
        {u"/onboarding/profile"_s, RouteKind::Screen, u"screens.onboarding"_s,
         u"features/onboarding/ProfileScreen.qml"_s},
        {u"/oyster/[spaceNo]"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/oyster/collection"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/oyster/history"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/oyster/privacy"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/oyster/rules"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/oyster/tools"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/oyster/visit"_s, RouteKind::Placeholder, u"screens.oyster"_s},
        {u"/pixel-avatar-shop"_s, RouteKind::PhoneApp, u"screens.decoration"_s},
        {u"/profile/[userNo]"_s, RouteKind::Placeholder, u"screens.profile"_s},
        {u"/reminders/[conversationId]"_s, RouteKind::Placeholder, u"screens.reminders"_s},
        {u"/reminders/[conversationId]/[taskId]"_s, RouteKind::Placeholder, u"screens.reminders"_s},
        {u"/reminders/[conversationId]/[taskId]/edit"_s, RouteKind::Placeholder, u"screens.reminders"_s},
        {u"/reminders/[conversationId]/create"_s, RouteKind::Placeholder, u"screens.reminders"_s},
        {u"/scan"_s, RouteKind::Placeholder, u"screens.addFriends"_s},
        {u"/settings"_s, RouteKind::Placeholder, u"screens.settings"_s},
        {u"/settings/about"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/account-security"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/appearance"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/blocked-users"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/cache"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/calendar"_s, RouteKind::Placeholder, u"screens.settings"_s},
        {u"/settings/card"_s, RouteKind::Placeholder, u"screens.settings"_s},
        {u"/settings/card-basic"_s, RouteKind::Placeholder, u"screens.settings"_s},
        {u"/settings/chat-background"_s, RouteKind::Placeholder, u"screens.chatBackground"_s},
        {u"/settings/desktop-login"_s, RouteKind::Screen, u"desktopLogin.title"_s,
         u"features/settings/DesktopLoginScreen.qml"_s},
        {u"/settings/email-change"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/features"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/friend-recommend"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/home-skin"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/language"_s, RouteKind::Placeholder, u"screens.settings"_s},
        {u"/settings/notification-display"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/notifications"_s, RouteKind::Screen, u"notify.title"_s,
         u"features/settings/NotificationsScreen.qml"_s},
        {u"/settings/phone-change"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/private-mode"_s, RouteKind::Screen, u"privateMode.title"_s,
         u"features/privacy/PrivateModeScreen.qml"_s},
        {u"/settings/profile"_s, RouteKind::Placeholder, u"screens.settings"_s},
        {u"/settings/social-content"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/settings/teen-mode"_s, RouteKind::PhoneApp, u"screens.settings"_s},
        {u"/space/[spaceNo]"_s, RouteKind::PhoneApp, u"screens.island"_s},
        {u"/wallet"_s, RouteKind::Placeholder, u"screens.wallet"_s},
        {u"/wallet/recharge"_s, RouteKind::PhoneApp, u"screens.recharge"_s},
        {u"/wallet/recharge/records"_s, RouteKind::PhoneApp, u"screens.recharge"_s},
        {u"/web"_s, RouteKind::Placeholder, u"screens.web"_s},
});

// Needs both brackets and at least one character between them, so "[]" would be compared as a
// literal.
bool isParameter(QStringView segment) {
    return segment.size() > 2 && segment.startsWith(u'[') && segment.endsWith(u']');
}

// mid(1) steps over the opening bracket, so "[...wechat]" is tested as "...wechat]". A rest
// segment is also a parameter, which is why rank() has to ask isRest() first.
bool isRest(QStringView segment) {
    return isParameter(segment) && segment.mid(1).startsWith(u"...");
}

// Cuts one character for "[" or four for "[...", then the closing bracket: "[spaceNo]" gives
// "spaceNo" and "[...wechat]" gives "wechat". It does not check its input, so call it for
// parameter segments only.
QString parameterName(QStringView segment) {
    return (isRest(segment) ? segment.mid(4) : segment.mid(1)).chopped(1).toString();
}

// Used on single segments after the path has been split, so an encoded slash stays inside its
// value: "/chat/dm/a%2Fb" gives conversationId "a/b" and not a fourth segment.
QString decoded(QStringView segment) {
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

// Per segment: 2 for a literal, 1 for a parameter, 0 for the rest of the
// path; compared segment by segment, the larger rank is the better match.
std::optional<std::vector<int>> rank(const RouteEntry &entry, const QList<QStringView> &segments, QVariantMap &params) {
    // Walks pattern and path side by side and gives nullopt at the first mismatch. For
    // "/dock/7/compose" the pattern "/dock/[id]/compose" gives {2, 1, 2}. The pattern "/" has no
    // segments, so its match is an empty vector, which is not the same as nullopt. params is
    // filled along the way and may hold leftovers after a failure.
    const QList<QStringView> pattern = QStringView(entry.pattern).split(u'/', Qt::SkipEmptyParts);
    std::vector<int> ranks;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QStringView want = pattern[i];
        if (isRest(want)) {
            // The rest needs at least one segment to take, so "/app" does not fit
            // "/app/[...wechat]" and goes to its own row.
            if (i >= segments.size())
                return std::nullopt;
            QStringList rest;
            for (qsizetype j = i; j < segments.size(); ++j)
                rest.append(decoded(segments[j]));
            // "/app/a/b" gives wechat "a/b". The parts are decoded before they are joined, so a
            // slash that was encoded looks like a separator afterwards.
            params.insert(parameterName(want), rest.join(u'/'));
            ranks.push_back(0);
            // The rest has taken all remaining segments, so the length check at the end does not
            // apply. Pattern segments after a rest would not be looked at, so it has to come last.
            return ranks;
        }
        // The path ran out before the pattern, as with "/dock" against "/dock/[id]".
        if (i >= segments.size())
            return std::nullopt;
        if (isParameter(want)) {
            params.insert(parameterName(want), decoded(segments[i]));
            // A parameter accepts any segment, so "/dock/search" also fits "/dock/[id]" with {2,
            // 1}; the literal row's {2, 2} beats it.
            ranks.push_back(1);
        } else if (want == segments[i]) {
            // Literals are compared with the raw segment, so case and percent-encoding count:
            // "/Dock" does not fit "/dock".
            ranks.push_back(2);
        } else {
            return std::nullopt;
        }
    }
    // The loop goes no further than the pattern's own length; this turns down a longer path, such
    // as "/me/extra" against "/me".
    if (pattern.size() != segments.size())
        return std::nullopt;
    return ranks;
}

} // namespace

// A view of the static table and not a copy, so nothing has to be kept alive for it.
std::span<const RouteEntry> routeTable() {
    return kTable;
}

// Gives nullopt for a path that does not start with a slash, the empty one included, and for one
// that no row fits. "/nowhere" does not fall back to the "/+not-found" row, which is matched like
// any literal, so the caller has to handle the empty result. The match points at its row instead
// of copying it.
std::optional<RouteMatch> matchRoute(QStringView path) {
    if (!path.startsWith(u'/'))
        return std::nullopt;
    // The first question mark ends the path; later ones belong to the query.
    const qsizetype queryAt = path.indexOf(u'?');
    const QStringView location = queryAt < 0 ? path : path.first(queryAt);
    // Empty parts are skipped, so "/dock/" and "//dock" mean the same as "/dock". "/" becomes an
    // empty list, which fits the "/" row alone.
    const QList<QStringView> segments = location.split(u'/', Qt::SkipEmptyParts);
    std::optional<RouteMatch> best;
    std::vector<int> bestRank;
    for (const RouteEntry &entry : kTable) {
        // A new map for each row keeps values from a row that failed halfway out of the match.
        QVariantMap params;
        auto ranks = rank(entry, segments, params);
        // Vectors compare from the left, so an earlier literal outweighs a later one: for
        // "/dock/post/compose", "/dock/post/[postId]" with {2, 2, 1} beats "/dock/[id]/compose"
        // with {2, 1, 2}. The !best test is needed for "/", whose empty rank is not greater than
        // the empty bestRank. On a tie the earlier row stays.
        if (ranks && (!best || *ranks > bestRank)) {
            best = RouteMatch{&entry, std::move(params)};
            bestRank = std::move(*ranks);
        }
    }
    // The query plays no part in choosing the row, so its items are read only once there is a
    // winner.
    if (best && queryAt >= 0) {
        const QUrlQuery query(path.mid(queryAt + 1).toString());
        const auto items = query.queryItems(QUrl::FullyDecoded);
        for (const auto &[name, value] : items) {
            // Path values win over query items, and the first of several items with one name wins
            // over the later ones: "/dock/7?id=9&sort=new&sort=old" gives id "7" and sort "new".
            if (!best->params.contains(name))
                best->params.insert(name, value);
        }
    }
    return best;
}

// A row's own page comes first. Without one, a PhoneApp row such as "/costume" gets the phone
// screen, and the remaining kinds, Debug rows included, share the placeholder. A new kind would
// also end up there until it is given a case here.
QString pageOf(const RouteEntry &entry) {
    if (!entry.page.isEmpty())
        return entry.page;
    if (entry.kind == RouteKind::PhoneApp)
        return u"nav/PhoneAppScreen.qml"_s;
    return u"nav/PlaceholderScreen.qml"_s;
}

} // namespace plix::app
