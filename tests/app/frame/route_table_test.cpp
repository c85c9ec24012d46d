/*
 * Checks the route table against matchRoute, then the Router built on both. Each pattern is turned
 * into a sample path that must lead back to its own entry, and hand-written paths fix precedence,
 * decoding and refusals. The last test covers which page and kind a route gets and how the debug
 * switch changes a push.
 */
#include "app/nav/router.h"
#include "app/nav/route_table.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;

namespace {

// A concrete path for a pattern: every parameter filled with a sample.
QString sampleOf(const QString &pattern) {
    QString path = pattern;
    // Rest parameters go first, because the next expression would also match them and fill in a
    // single segment. "/app/[...wechat]" becomes "/app/a/b", while "/dock/[id]" becomes
    // "/dock/x1".
    path.replace(QRegularExpression(u"\\[\\.\\.\\.[^\\]]+\\]"_s), u"a/b"_s);
    path.replace(QRegularExpression(u"\\[[^\\]]+\\]"_s), u"x1"_s);
    return path;
}

} // namespace

// Every screen path resolves to its own entry, and a page exists for it.
TEST(RouteTable, EveryPathIsRoutableToItself) {
    const auto table = routeTable();
    // Adding or removing a route means changing this count too.
    EXPECT_EQ(table.size(), 117u);
    QSet<QString> patterns;
    for (const RouteEntry &entry : table) {
        EXPECT_FALSE(patterns.contains(entry.pattern)) << entry.pattern.toStdString();
        patterns.insert(entry.pattern);
        const auto match = matchRoute(sampleOf(entry.pattern));
        ASSERT_TRUE(match) << entry.pattern.toStdString();
        // Compares addresses, not contents: routeTable must give access to the same entries that
        // matchRoute points into, and a copied table would fail here.
        EXPECT_EQ(match->entry, &entry) << entry.pattern.toStdString();
        EXPECT_FALSE(pageOf(entry).isEmpty());
        EXPECT_FALSE(entry.titleKey.isEmpty());
    }
}

TEST(RouteTable, ParametersAndPrecedence) {
    struct Case {
        QString path;
        QString pattern;
        QVariantMap params;
    };
    // A fixed segment beats a parameter, and a parameter beats a rest match: "create" is not taken
    // as a taskId, and "/app/invite" lacks a code, so it falls to [...wechat]. Segments are split
    // before decoding, which keeps "c%2F42" one segment with the value "c/42". Query values join
    // the same map as path parameters.
    const QList<Case> cases{
        {u"/chat/dm/c%2F42"_s, u"/chat/dm/[conversationId]"_s, {{u"conversationId"_s, u"c/42"_s}}},
        {u"/chat/big-octopus"_s, u"/chat/big-octopus"_s, {}},
        {u"/reminders/c1/create"_s, u"/reminders/[conversationId]/create"_s, {{u"conversationId"_s, u"c1"_s}}},
        {u"/reminders/c1/t9"_s, u"/reminders/[conversationId]/[taskId]"_s,
         {{u"conversationId"_s, u"c1"_s}, {u"taskId"_s, u"t9"_s}}},
        {u"/reminders/c1/t9/edit"_s, u"/reminders/[conversationId]/[taskId]/edit"_s,
         {{u"conversationId"_s, u"c1"_s}, {u"taskId"_s, u"t9"_s}}},
        {u"/app/host"_s, u"/app/host"_s, {}},
        {u"/app/invite/K"_s, u"/app/invite/[code]"_s, {{u"code"_s, u"K"_s}}},
        {u"/app/wx/a/b"_s, u"/app/[...wechat]"_s, {{u"wechat"_s, u"wx/a/b"_s}}},
        {u"/app/invite"_s, u"/app/[...wechat]"_s, {{u"wechat"_s, u"invite"_s}}},
        {u"/dock/categories"_s, u"/dock/categories"_s, {}},
        {u"/dock/7"_s, u"/dock/[id]"_s, {{u"id"_s, u"7"_s}}},
        {u"/web?targetUrl=https%3A%2F%2Fa.test%2Fp"_s, u"/web"_s, {{u"targetUrl"_s, u"https://a.test/p"_s}}},
        {u"/add-friends?entry=landing"_s, u"/add-friends"_s, {{u"entry"_s, u"landing"_s}}},
        {u"/"_s, u"/"_s, {}},
    };
    for (const Case &c : cases) {
        const auto match = matchRoute(c.path);
        ASSERT_TRUE(match) << c.path.toStdString();
        EXPECT_EQ(match->entry->pattern, c.pattern) << c.path.toStdString();
        EXPECT_EQ(match->params, c.params) << c.path.toStdString();
    }
    // Too few segments, too many, an unknown name and a missing leading slash all give no match.
    for (const QString &path : {u"/chat/dm"_s, u"/chat/dm/1/2"_s, u"/nowhere"_s, u"chat/dm/1"_s, u"/dock/1/2/3"_s})
        EXPECT_FALSE(matchRoute(path)) << path.toStdString();
}

TEST(RouteTable, RouterServesPagesByKind) {
    Router router(u"/login"_s);
    EXPECT_EQ(router.pageFor(u"/login"_s), u"features/session/LoginScreen.qml"_s);
    EXPECT_EQ(router.pageFor(u"/me"_s), u"features/frame/MainFrame.qml"_s);
    EXPECT_EQ(router.routeOf(u"/chat/group/g1"_s).value(u"kind"_s), u"screen"_s);
    EXPECT_EQ(router.routeOf(u"/wallet"_s).value(u"kind"_s), u"placeholder"_s);
    EXPECT_EQ(router.routeOf(u"/divination/tarot"_s).value(u"kind"_s), u"phoneApp"_s);
    EXPECT_EQ(router.pageFor(u"/divination/tarot"_s), u"nav/PhoneAppScreen.qml"_s);
    // Debug screens are closed until debug tools are enabled.
    router.push(u"/debug"_s);
    // The refused push still moves the router, to the not-found route. The test pushes the path
    // again after enabling the tools.
    EXPECT_EQ(router.current(), Router::kNotFound);
    router.setDebugToolsEnabled(true);
    router.push(u"/debug"_s);
    EXPECT_EQ(router.current(), u"/debug"_s);
    router.push(u"/profile/u%207"_s);
    // "u%207" is "u", an encoded space and "7", so params holds the decoded value.
    EXPECT_EQ(router.params(), (QVariantMap{{u"userNo"_s, u"u 7"_s}}));
}
