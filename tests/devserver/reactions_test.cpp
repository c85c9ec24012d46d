// Reactions with their version and realtime push, the sticker catalogs and
// custom stickers with their limit, the sticker files, and the link check
// with its lists and its delay.
#include "server_test.h"
#include "ws_test_client.h"

#include <QtCore/QElapsedTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Ava and Ben share a group in the demo data, and each test starts with a new message from Ben in
// it. The helpers act as Ava unless told otherwise.
class ReactionsTest : public DemoServerTest {
protected:
    void SetUp() override {
        // Has to come first: the sign-ins below need the running service.
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ben = server->signIn(u"ben@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        ASSERT_FALSE(ben.userNo.isEmpty());
        // The group is looked up by its title, with the dotted name reaching into the nested
        // object, so the tests do not depend on a fixed conversation id.
        const QJsonObject card =
            findByField(server->get(u"/api/spaces"_s, ava.accessToken).data().toArray(), u"group.title"_s, u"Ava & Ben"_s);
        group = card.value(u"group"_s).toObject().value(u"conversationId"_s).toString();
        ASSERT_FALSE(group.isEmpty());
        message = server->postMessage(group, ben.userNo, u"Look at the tide"_s).value(u"messageId"_s).toString();
        ASSERT_FALSE(message.isEmpty());
    }
    // An empty id stands for the message from SetUp.
    DevResponse react(const SignedInUser &user, const QString &type, bool add, const QString &id = {}) {
        return server->request("POST",
                               u"/api/im/messages/"_s + (id.isEmpty() ? message : id) +
                                   (add ? u"/reactions/add"_s : u"/reactions/remove"_s),
                               QJsonObject{{u"reactionTypeId"_s, type}}, user.accessToken);
    }
    // A null user means Ava. The pointer is used only during the call, so the address of a fixture
    // member is fine.
    DevResponse post(const QString &path, const QJsonValue &body = QJsonObject(), const SignedInUser *user = nullptr) {
        return server->request("POST", path, body, (user ? *user : ava).accessToken);
    }

    SignedInUser ava;
    SignedInUser ben;
    QString group;
    QString message;
};

TEST_F(ReactionsTest, AddingAndRemovingBumpsTheVersionAndTellsEveryMember) {
    WsTestClient benSocket;
    ASSERT_TRUE(benSocket.open(server->wsUrl(), ben.accessToken));
    // Ben must be connected and ready before Ava reacts, or the push could go out before he is
    // there to get it.
    ASSERT_TRUE(benSocket.waitForType(u"ready"_s));

    const auto types = server->get(u"/api/im/reaction-types"_s, ava.accessToken).data().toObject();
    EXPECT_TRUE(types.value(u"enabled"_s).toBool());
    ASSERT_TRUE(findByField(types.value(u"types"_s).toArray(), u"id"_s, u"heart"_s).contains(u"emoji"_s));

    const auto added = react(ava, u"heart"_s, true);
    ASSERT_EQ(added.httpStatus, 200) << added.message().toStdString();
    EXPECT_TRUE(added.data()[u"changed"_s].toBool());
    const QJsonObject record = added.data()[u"message"_s].toObject();
    // The first change takes the version to 1; each later change adds one.
    EXPECT_EQ(record.value(u"reactionVersion"_s).toInteger(), 1);
    const QJsonArray reactions = record.value(u"reactions"_s).toArray();
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(reactions[0][u"reactionTypeId"_s].toString(), u"heart"_s);
    EXPECT_EQ(reactions[0][u"count"_s].toInt(), 1);
    EXPECT_EQ(reactions[0][u"participants"_s][0][u"displayName"_s].toString(), u"Ava"_s);

    // Passes over other frames until the reaction event comes. The event's type is in
    // payload.data, and its message one payload deeper.
    const auto pushed = benSocket.waitFor([](const QJsonObject &frame) {
        const QJsonObject data = frame.value(u"payload"_s).toObject().value(u"data"_s).toObject();
        return data.value(u"eventType"_s).toString() == u"MESSAGE_REACTIONS_UPDATED";
    });
    ASSERT_TRUE(pushed);
    EXPECT_EQ((*pushed)[u"payload"_s][u"data"_s][u"payload"_s][u"message"_s][u"reactionVersion"_s].toInteger(), 1);

    // Answered as a success with changed false. It must not raise the version either, which the 3
    // below proves: Ava's add is 1, Ben's add 2, Ava's removal 3.
    EXPECT_FALSE(react(ava, u"heart"_s, true).data()[u"changed"_s].toBool()) << "adding twice changes nothing";
    EXPECT_EQ(react(ben, u"heart"_s, true).data()[u"message"_s][u"reactions"_s][0][u"count"_s].toInt(), 2);
    const auto removed = react(ava, u"heart"_s, false);
    EXPECT_TRUE(removed.data()[u"changed"_s].toBool());
    EXPECT_EQ(removed.data()[u"message"_s][u"reactionVersion"_s].toInteger(), 3);
    // Ben's heart is left, so the entry stays with a count of 1.
    EXPECT_EQ(removed.data()[u"message"_s][u"reactions"_s][0][u"count"_s].toInt(), 1);
    // Pages carry the same set.
    const auto page = server->get(u"/api/im/conversations/"_s + group + u"/messages?limit=1"_s, ava.accessToken);
    EXPECT_EQ(page.data()[u"items"_s][0][u"reactionVersion"_s].toInteger(), 3);
}

TEST_F(ReactionsTest, RefusesUnknownTypesMessagesAndStrangers) {
    const SignedInUser chen = server->signIn(u"chen@plix.test"_s);
    // The requests run while the table is being filled; the loop only compares. A stranger gets
    // the same 404 as for a message that does not exist, so the status does not tell that it does.
    const struct {
        const char *name;
        DevResponse response;
        int status;
    } cases[] = {
        {"unknown type", react(ava, u"nope"_s, true), 400},
        {"unknown message", react(ava, u"heart"_s, true, u"m999999"_s), 404},
        {"not a member", react(chen, u"heart"_s, true), 404},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.response.httpStatus, c.status) << c.name;
}

TEST_F(ReactionsTest, CustomStickersCloneUpToTheLimitAndMoveAndDelete) {
    const QJsonArray defaults = server->get(u"/api/meme/default"_s, ava.accessToken).data().toArray();
    ASSERT_EQ(defaults.size(), 1);
    const QJsonArray memes = defaults[0][u"memes"_s].toArray();
    ASSERT_GE(memes.size(), 3);
    // Sticker addresses are absolute and point at this very server, whose port can differ from run
    // to run.
    EXPECT_TRUE(memes[0][u"url"_s].toString().startsWith(server->origin().toString(QUrl::StripTrailingSlash)));

    // Lowers the limit to 2, so the third clone below already goes over it.
    ASSERT_EQ(server->dev("POST", u"/__dev/memes"_s, QJsonObject{{u"customLimit"_s, 2}}).httpStatus, 200);
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        const auto cloned = post(u"/api/meme/custom/clone"_s,
                                 QJsonObject{{u"sourceMemeId"_s, memes[i][u"id"_s].toString().toLongLong()}});
        ASSERT_EQ(cloned.httpStatus, 200);
        EXPECT_EQ(cloned.data()[u"source"_s].toString(), u"CUSTOM"_s);
        ids << cloned.data()[u"id"_s].toString();
    }
    // The limit answers with a conflict and its own code, 40931, by which a client can tell it
    // from other conflicts.
    const auto full = post(u"/api/meme/custom/clone"_s, QJsonObject{{u"sourceMemeId"_s, ids[0].toLongLong()}});
    EXPECT_EQ(full.httpStatus, 409);
    EXPECT_EQ(full.code(), 40931);

    // Collects the ids from the custom groups of one user's catalog in the order served, so the
    // comparisons below check the order as well as the content.
    const auto customOf = [&](const SignedInUser &user) {
        QStringList out;
        for (const QJsonValue &group : server->get(u"/api/meme/catalog"_s, user.accessToken).data().toArray()) {
            if (group[u"custom"_s].toBool()) {
                for (const QJsonValue &item : group[u"memes"_s].toArray())
                    out << item[u"id"_s].toString();
            }
        }
        return out;
    };
    // The newest clone comes first, so the order is the reverse of cloning until a sticker is
    // moved.
    EXPECT_EQ(customOf(ava), (QStringList{ids[1], ids[0]}));
    EXPECT_EQ(post(u"/api/meme/custom/"_s + ids[0] + u"/move-to-front"_s).httpStatus, 200);
    EXPECT_EQ(customOf(ava), (QStringList{ids[0], ids[1]}));
    // Ben's attempt must leave the sticker in place; Ava's own delete of the same id right after
    // still finds it.
    EXPECT_EQ(post(u"/api/meme/custom/"_s + ids[0] + u"/delete"_s, QJsonObject(), &ben).httpStatus, 404)
        << "only one's own";
    EXPECT_EQ(post(u"/api/meme/custom/"_s + ids[0] + u"/delete"_s).httpStatus, 200);
    EXPECT_EQ(customOf(ava), QStringList{ids[1]});
    EXPECT_TRUE(customOf(ben).isEmpty());
    // Another member's sticker can be cloned.
    EXPECT_EQ(post(u"/api/meme/custom/clone"_s, QJsonObject{{u"sourceMemeId"_s, ids[1].toLongLong()}}, &ben).httpStatus,
              200);
}

TEST_F(ReactionsTest, StickerFilesAreGifs) {
    // Takes the address from the catalog instead of building it, so this also proves that the
    // addresses handed out can be fetched, and without an access token.
    const QString url = server->get(u"/api/meme/default"_s, ava.accessToken).data()[0][u"memes"_s][0][u"url"_s].toString();
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), u"image/gif"_s);
    // Looks at the signature at the start of the file, as the content type alone would not show
    // that the bytes are a GIF.
    EXPECT_TRUE(reply->readAll().startsWith("GIF89a"));
    std::unique_ptr<QNetworkReply> missing(
        network.get(QNetworkRequest(QUrl(server->origin().toString() + u"/static/stickers/nope.gif"_s))));
    ASSERT_TRUE(waitUntil([&] { return missing->isFinished(); }));
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

TEST_F(ReactionsTest, LinkCheckFollowsItsListsAndCanBeHeldPastTheClientsLimit) {
    // An answer without the allow field reads as false, the same as a refusal.
    const auto allowed = [&](const QString &url) {
        return post(u"/api/im/link-check"_s, QJsonObject{{u"url"_s, url}}).data()[u"allow"_s].toBool();
    };
    EXPECT_TRUE(allowed(u"https://example.test/a"_s));
    // Before any list is set, the service already refuses this host, and any address whose scheme
    // is ftp like the next one.
    EXPECT_FALSE(allowed(u"https://www.blocked.test/a"_s));
    EXPECT_FALSE(allowed(u"ftp://example.test/a"_s));
    // An entry covers its subdomains, so good.test lets a.good.test through. The deny list wins
    // where both match, as for bad.good.test, and once there is an allow list, a host missing from
    // it, such as example.test, is refused.
    ASSERT_EQ(server->dev("POST", u"/__dev/link-check"_s,
                          QJsonObject{{u"allow"_s, QJsonArray{u"good.test"_s}}, {u"deny"_s, QJsonArray{u"bad.good.test"_s}}})
                  .httpStatus,
              200);
    EXPECT_TRUE(allowed(u"https://a.good.test/"_s));
    EXPECT_FALSE(allowed(u"https://bad.good.test/"_s));
    EXPECT_FALSE(allowed(u"https://example.test/"_s));

    // Each post replaces the whole setting: sending only the delay clears both lists, which is why
    // example.test is allowed again below.
    ASSERT_EQ(server->dev("POST", u"/__dev/link-check"_s, QJsonObject{{u"delayMs"_s, 400}}).httpStatus, 200);
    QElapsedTimer timer;
    // Started after the setting is made, so only the delayed check is timed.
    timer.start();
    EXPECT_TRUE(allowed(u"https://example.test/"_s)) << "the lists were reset";
    // 50 ms less than the delay, to leave room for coarse timers.
    EXPECT_GE(timer.elapsed(), 350);
}

} // namespace
} // namespace plix::test
