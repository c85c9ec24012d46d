// Island cards, the own profile, display language and launch configuration.
#include "server_test.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Adds nothing to the demo fixture except a name of its own, under which the tests of the island
// cards are grouped.
class SpacesTest : public DemoServerTest {};

TEST_F(SpacesTest, AvaSeesHerIslandsWithUnreadPreviewsAndAgents) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const auto cards = ava.login.value(u"spaces"_s).toArray();
    // Signing in already delivers the cards. They must match the separate request exactly, order
    // included, so a client can use either.
    EXPECT_EQ(cards, server->get(u"/api/spaces"_s, ava.accessToken).data().toArray());

    const auto avaBen = findByField(cards, u"group.title"_s, u"Ava & Ben"_s);
    ASSERT_FALSE(avaBen.isEmpty());
    EXPECT_EQ(avaBen.value(u"myPerson"_s).toObject().value(u"nickname"_s).toString(), u"Ava"_s);
    const auto partners = avaBen.value(u"partners"_s).toArray();
    // Partners are the others on the island: Ava has her own entry in myPerson and does not appear
    // here, which leaves Ben.
    ASSERT_EQ(partners.size(), 1);
    EXPECT_EQ(partners[0].toObject().value(u"nickname"_s).toString(), u"Ben"_s);
    EXPECT_TRUE(partners[0].toObject().value(u"claimed"_s).toBool());
    const auto group = avaBen.value(u"group"_s).toObject();
    // Counted for the person asking. Ben's view of the same island, tested below, has 0.
    EXPECT_EQ(group.value(u"unreadCount"_s).toInt(), 3);
    EXPECT_FALSE(group.value(u"lastMessagePreview"_s).toString().isEmpty());
    EXPECT_EQ(group.value(u"lastMessageType"_s).toString(), u"TEXT"_s); // what the preview stands for
    // The ending Z marks the time as UTC.
    EXPECT_TRUE(group.value(u"lastMessageAt"_s).toString().endsWith(u'Z'));
    EXPECT_EQ(group.value(u"notificationSettings"_s).toObject().value(u"level"_s).toString(), u"ALL"_s);
    // The private chat with the agent has an unread count of its own, apart from the group's 3.
    EXPECT_EQ(avaBen.value(u"directAi"_s).toObject().value(u"unreadCount"_s).toInt(), 1);
    EXPECT_EQ(avaBen.value(u"agent"_s).toObject().value(u"name"_s).toString(), u"Mochi"_s);
    EXPECT_FALSE(avaBen.contains(u"capabilities"_s)); // an ordinary island lists none

    const auto remote = findByField(cards, u"group.title"_s, u"Ava & Chen"_s);
    EXPECT_TRUE(remote.value(u"remote"_s).toBool());
    EXPECT_TRUE(remote.value(u"capabilities"_s).toArray().contains(u"text"_s));
    EXPECT_EQ(remote.value(u"capabilitiesVersion"_s).toInt(), 3);

    // Found by status and not by title: the island is waiting for its partner, whose place exists
    // but is not claimed yet.
    const auto pending = findByField(cards, u"status"_s, u"PENDING"_s);
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_FALSE(pending.value(u"partners"_s).toArray()[0].toObject().value(u"claimed"_s).toBool());
}

TEST_F(SpacesTest, ArchivedIslandsOnlyWhenAsked) {
    const auto ava = server->signIn(u"ava@plix.test"_s);
    const auto plain = server->get(u"/api/spaces"_s, ava.accessToken).data().toArray();
    const auto all = server->get(u"/api/spaces?includeArchived=true"_s, ava.accessToken).data().toArray();
    EXPECT_TRUE(findByField(plain, u"group.title"_s, u"Ava & Eli"_s).isEmpty());
    EXPECT_TRUE(findByField(all, u"group.title"_s, u"Ava & Eli"_s).value(u"archived"_s).toBool());
    // Asking for archived islands adds to the usual list and does not replace it; the demo data
    // has exactly one more for Ava.
    EXPECT_EQ(all.size(), plain.size() + 1);
}

TEST_F(SpacesTest, BensViewCountsHisOwnUnread) {
    const auto ben = server->signIn(u"ben@plix.test"_s);
    const auto cards = server->get(u"/api/spaces"_s, ben.accessToken).data().toArray();
    EXPECT_EQ(findByField(cards, u"group.title"_s, u"Ava & Ben"_s).value(u"group"_s).toObject().value(u"unreadCount"_s).toInt(), 0);
    // Ben is not on that island, so he gets no card for it.
    EXPECT_TRUE(findByField(cards, u"group.title"_s, u"Ava & Chen"_s).isEmpty());
}

TEST_F(SpacesTest, NewAccountHasNoIslands) {
    const auto user = server->signIn(u"fresh@example.com"_s);
    EXPECT_EQ(server->get(u"/api/spaces"_s, user.accessToken).data().toArray().size(), 0);
}

// Uses the plain server instead of the demo one. Each test signs in under an address of its own
// and so begins with a profile that nobody has filled in.
class ProfileTest : public ServerTest {};

TEST_F(ProfileTest, ProfileSetUpAndNullAvatarKeepsTheAvatar) {
    const auto user = server->signIn(u"prof@example.com"_s);
    const auto initial = server->get(u"/api/me/profile"_s, user.accessToken).data().toObject();
    EXPECT_EQ(initial.value(u"userNo"_s).toString(), user.userNo);
    // A nickname not chosen yet is null, which a client can tell from an empty text.
    EXPECT_TRUE(initial.value(u"nickname"_s).isNull());
    EXPECT_FALSE(initial.value(u"nicknameConfirmed"_s).toBool());
    EXPECT_EQ(initial.value(u"maskedEmail"_s).toString(), u"p***@e***.com"_s);

    auto updated = server->request("PUT", u"/api/me/profile"_s,
                                   QJsonObject{{u"nickname"_s, u"  Rosa  "_s}, {u"avatar"_s, u"avatar-fox"_s}},
                                   user.accessToken);
    ASSERT_EQ(updated.code(), 0);
    // The avatar set by the first request must survive this one: null means no change, not
    // removal, while the nickname is replaced.
    updated = server->request("PUT", u"/api/me/profile"_s,
                              QJsonObject{{u"nickname"_s, u"Rosa M."_s}, {u"avatar"_s, QJsonValue::Null}},
                              user.accessToken);
    const auto profile = updated.data().toObject();
    EXPECT_EQ(profile.value(u"nickname"_s).toString(), u"Rosa M."_s);
    EXPECT_EQ(profile.value(u"avatar"_s).toString(), u"avatar-fox"_s);
    EXPECT_TRUE(profile.value(u"nicknameConfirmed"_s).toBool());
    // Limits count code points: 32 emoji fit.
    QString emoji;
    // This emoji lies outside the basic plane and takes two QChars, so the name has 32 code points
    // but a QString size of 64. A limit checked against size() could refuse it.
    for (int i = 0; i < 32; ++i)
        emoji += QString::fromUcs4(U"\U0001F419", 1);
    EXPECT_EQ(server->request("PUT", u"/api/me/profile"_s, QJsonObject{{u"nickname"_s, emoji}}, user.accessToken).code(), 0);
}

TEST_F(ProfileTest, DisplayLocaleIsStoredAndServedInLaunchSettings) {
    const auto user = server->signIn(u"lang@example.com"_s);
    const auto saved = server->request("PUT", u"/api/me/display-locale"_s, QJsonObject{{u"mode"_s, u"ko"_s}},
                                       user.accessToken);
    ASSERT_EQ(saved.code(), 0);
    EXPECT_EQ(saved.data().toObject().value(u"mode"_s).toString(), u"ko"_s);
    // The token makes the difference here: the same address without one answers with the default
    // mode, not with this user's choice.
    const auto settings = server->get(u"/api/launch/settings?appVersion=1.11.1"_s, user.accessToken).data().toObject();
    EXPECT_EQ(settings.value(u"displayLocale"_s).toObject().value(u"mode"_s).toString(), u"ko"_s);
    // Signed out, the default.
    const auto anonymous = server->get(u"/api/launch/settings"_s).data().toObject();
    EXPECT_EQ(anonymous.value(u"displayLocale"_s).toObject().value(u"mode"_s).toString(), u"system"_s);
}

TEST_F(ProfileTest, LaunchWithAnInvalidTokenIsUnauthorized) {
    // Launch works without a token, but a bad one is refused and not treated as signed out. A
    // client thus learns that its session is no good.
    EXPECT_EQ(server->get(u"/api/launch"_s, u"a.b.c"_s).httpStatus, 401);
    const auto launch = server->get(u"/api/launch?appVersion=1.11.1"_s).data().toObject();
    EXPECT_TRUE(launch.value(u"settings"_s).toObject().value(u"displayLocale"_s).isObject());
    EXPECT_TRUE(launch.contains(u"routerConfig"_s));
}

// Gives the server a launch file that the test can rewrite while the server runs. The path is
// worked out in one place, so the options, the writes and the removal agree on it.
class LaunchFileTest : public ServerTest {
protected:
    DevServerOptions options() const override {
        DevServerOptions withFile;
        withFile.launchFile = launchPath();
        return withFile;
    }
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    static QString launchPath() { return QDir::temp().filePath(u"plix-launch-test-"_s + QString::number(QCoreApplication::applicationPid()) + u".json"_s); }
    // Truncates first, so a shorter text leaves no rest of the older one. The file is closed when
    // the function ends, which puts the content on disk before the next request. A failed
    // ASSERT_TRUE leaves this function but not its caller.
    static void write(const QByteArray &content) {
        QFile file(launchPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The file is written before the base sets up the server, so it is there from the start.
    void SetUp() override {
        write(R"({"settings":{"debugEntry":{"enabled":true}},"popup":null})");
        ServerTest::SetUp();
    }
    void TearDown() override { QFile::remove(launchPath()); }
};

TEST_F(LaunchFileTest, TheFileIsServedAndEditsTakeEffect) {
    auto settings = server->get(u"/api/launch/settings"_s).data().toObject();
    EXPECT_TRUE(settings.value(u"debugEntry"_s).toObject().value(u"enabled"_s).toBool());
    // Replaces the whole file with no restart in between: one setting is turned off and another
    // appears, and the next request must show both.
    write(R"({"settings":{"debugEntry":{"enabled":false},"miniApps":{"enabled":true}}})");
    settings = server->get(u"/api/launch/settings"_s).data().toObject();
    EXPECT_FALSE(settings.value(u"debugEntry"_s).toObject().value(u"enabled"_s).toBool());
    EXPECT_TRUE(settings.value(u"miniApps"_s).toObject().value(u"enabled"_s).toBool());
    // A file that cannot be parsed is reported as an error, in the HTTP status and in the body's
    // code, rather than covered up with the last good content.
    write("{ broken");
    const auto broken = server->get(u"/api/launch"_s);
    EXPECT_EQ(broken.httpStatus, 500);
    EXPECT_EQ(broken.code(), 500);
}

} // namespace
} // namespace plix::test
