// The desktop presence: what the status row says for each answer, a failed
// or unreadable answer counting as offline, and only the newest refresh's
// answer applying.
#include "core/inbox/desktop_presence.h"

#include "inbox_test_support.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using namespace plix::test;

TEST(DesktopPresence, StatusFollowsTheAnswerAndFailuresCountAsOffline) {
    struct Case {
        const char *name;
        TransportResponse answer;
        const char *statusKey;
    };
    const Case cases[] = {
        {"desktop", okData(QJsonObject{{u"online"_s, true}, {u"clientTypes"_s, QJsonArray{u"web"_s, u"desktop"_s}}}),
         "desktopLogin.barDesktop"},
        {"web only", okData(QJsonObject{{u"online"_s, true}, {u"clientTypes"_s, QJsonArray{u"web"_s}}}),
         "desktopLogin.barWeb"},
        {"offline", okData(QJsonObject{{u"online"_s, false}, {u"clientTypes"_s, QJsonArray{}}}),
         "desktopLogin.statusOffline"},
        {"service failure", failData(500, 500), "desktopLogin.statusOffline"},
        {"unreadable", okData(QJsonObject{{u"online"_s, u"yes"_s}}), "desktopLogin.statusOffline"},
    };
    InboxHarness h;
    DesktopPresenceStore store{*h.http};
    for (const auto &c : cases) {
        // From a known desktop each time, so a failure must be seen to clear it.
        h.otherRoutes = [](const TransportRequest &) {
            return okData(QJsonObject{{u"online"_s, true}, {u"clientTypes"_s, QJsonArray{u"desktop"_s}}});
        };
        await(store.refresh());
        h.otherRoutes = [&](const TransportRequest &) { return c.answer; };
        await(store.refresh());
        EXPECT_EQ(desktopPresenceStatusKey(store.presence()), QString::fromLatin1(c.statusKey)) << c.name;
    }
    EXPECT_EQ(h.sentTo(u"/api/me/desktop-presence"_s), int(std::size(cases)) * 2);
}

TEST(DesktopPresence, OnlyTheNewestRefreshApplies) {
    InboxHarness h;
    DesktopPresenceStore store{*h.http};
    h.transport.respond = nullptr; // every answer waits for the test
    auto first = store.refresh();
    auto second = store.refresh();
    ASSERT_TRUE(waitUntil([&] { return h.transport.pending.size() == 2; }));
    h.transport.pending[1]->reply.resolve(okData(QJsonObject{{u"online"_s, false}, {u"clientTypes"_s, QJsonArray{}}}));
    await(std::move(second));
    // The older answer comes last and is dropped.
    h.transport.pending[0]->reply.resolve(
        okData(QJsonObject{{u"online"_s, true}, {u"clientTypes"_s, QJsonArray{u"desktop"_s}}}));
    await(std::move(first));
    EXPECT_FALSE(store.presence().online);

    store.setMuteEnabled(true);
    store.clear();
    EXPECT_FALSE(store.muteEnabled().has_value());
}

} // namespace
} // namespace plix
