// The IM endpoints besides sending: pages and the direction of hasMore,
// batch-pull, read marks, notification settings with versions, hiding the
// private AI chat, search, the sending endpoint, account preferences, and
// the "im.outbox" pushes to the user's other devices.
#include "server_test.h"
#include "ws_test_client.h"

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Signs in Ava against the demo data, finds one island's group and private AI conversation, and
// drives them through HTTP with her token. Expected values are fixed numbers from that data, such
// as 17 group messages with 3 unread, so changing the data breaks tests here. State changes are
// checked in the answer, by reading back, or as an event on the WebSocket of a second sign-in,
// which is opened before the change it is to report. Pages are reduced to lists of sequence
// numbers, so order, gaps and length are compared in one step.
QList<qint64> seqsOf(const QJsonValue &page) {
    QList<qint64> seqs;
    for (const auto &item : page.toObject().value(u"items"_s).toArray())
        seqs.append(item.toObject().value(u"conversationSeq"_s).toInteger());
    return seqs;
}

// Both ends are included: range(13, 17) holds five numbers. A first above last gives an empty
// list.
QList<qint64> range(qint64 first, qint64 last) {
    QList<qint64> out;
    for (qint64 seq = first; seq <= last; ++seq)
        out.append(seq);
    return out;
}

// An event sits two levels down, in payload.data, and may have a payload of its own inside that. A
// missing level gives an empty object, so a comparison fails instead of crashing.
QJsonObject eventData(const QJsonObject &frame) {
    return frame.value(u"payload"_s).toObject().value(u"data"_s).toObject();
}

// Gives each test Ava's session and the two conversation ids of the "Ava & Ben" island, with short
// request helpers that use her token by default.
class ImTest : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        ASSERT_FALSE(ava.userNo.isEmpty());
        avaBen = findByField(cards(), u"group.title"_s, u"Ava & Ben"_s);
        ASSERT_FALSE(avaBen.isEmpty());
        group = avaBen.value(u"group"_s).toObject().value(u"conversationId"_s).toString();
        direct = avaBen.value(u"directAi"_s).toObject().value(u"conversationId"_s).toString();
        // The fatal checks here skip the test body, so no test builds paths from an empty
        // conversation id.
        ASSERT_FALSE(direct.isEmpty());
    }

    // The query is appended as it is, so it must bring its own question mark.
    QJsonArray cards(const QString &query = {}) {
        return server->get(u"/api/spaces"_s + query, ava.accessToken).data().toArray();
    }
    // Fetches the list anew on every call; use it, not avaBen, to see the effect of a change.
    QJsonObject card() { return findByField(cards(), u"group.title"_s, u"Ava & Ben"_s); }
    // A null user means Ava. The pointer is only read during the call, so the address of a local
    // is fine.
    DevResponse get(const QString &path, const SignedInUser *user = nullptr) {
        return server->get(path, (user ? *user : ava).accessToken);
    }
    // Without a body argument an empty JSON object is passed; the hide test gives an undefined
    // value instead.
    DevResponse post(const QString &path, const QJsonValue &body = QJsonObject()) {
        return server->request("POST", path, body, ava.accessToken);
    }
    // The rest is appended unchanged: it needs its leading slash, and special characters in its
    // query must already be percent-encoded.
    QString conversation(const QString &id, const QString &rest) {
        return u"/api/im/conversations/"_s + id + rest;
    }
    // A second device of Ava, listening.
    std::unique_ptr<WsTestClient> otherDevice() {
        // Moves the server's clock 61 seconds on before the same address signs in again, so
        // whatever a test does afterwards happens at that later time. The checks are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(server->advanceClock(61'000));
        const auto second = server->signIn(u"ava@plix.test"_s);
        auto socket = std::make_unique<WsTestClient>();
        EXPECT_TRUE(socket->open(server->wsUrl(), second.accessToken));
        // Returning only after "ready" means the caller makes its change with a session the server
        // has already acknowledged.
        EXPECT_TRUE(socket->waitForType(u"ready"_s));
        // The caller owns the client and must keep it alive until the expected event has been
        // read.
        return socket;
    }

    SignedInUser ava;
    // The island as it was at setup; it does not follow later changes.
    QJsonObject avaBen;
    QString group;
    QString direct;
};

TEST_F(ImTest, PagesAreContiguousAndHasMoreLooksInTheDirectionOfThePage) {
    const qint64 last = avaBen.value(u"group"_s).toObject().value(u"lastMessageSeq"_s).toInteger();
    // The table below is worked out for exactly 17 messages, so stop here if the demo data
    // differs.
    ASSERT_EQ(last, 17);
    // Both bounds are exclusive: beforeSeq=6 ends at 5, afterSeq=10 begins at 11. Without afterSeq
    // a page holds the newest messages below the bound, still in rising order. With limit=5 that
    // is 13 to 17 and the cursor is 13, the oldest one shown, to be used as the next beforeSeq.
    const struct {
        const char *name;
        QString query;
        QList<qint64> seqs;
        bool hasMore;
        QString nextCursor;
    } cases[] = {
        {"newest", u"?limit=5"_s, range(13, 17), true, u"13"_s},
        {"older", u"?beforeSeq=6&limit=5"_s, range(1, 5), false, {}},
        {"older, partly", u"?beforeSeq=8&limit=5"_s, range(3, 7), true, u"3"_s},
        {"forward", u"?afterSeq=10&limit=5"_s, range(11, 15), true, {}},
        {"forward to the end", u"?afterSeq=12&limit=5"_s, range(13, 17), false, {}},
        {"forward past the end", u"?afterSeq=17"_s, {}, false, {}},
        {"all", u""_s, range(1, 17), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = get(conversation(group, u"/messages"_s) + c.query);
        ASSERT_EQ(page.code(), 0) << qPrintable(page.message());
        EXPECT_EQ(seqsOf(page.data()), c.seqs);
        // Forward pages look only ahead: afterSeq=12 reaches 17 and gives false although 1 to 12
        // exist. After afterSeq=10, messages 16 and 17 remain, so it is true.
        EXPECT_EQ(page.data().toObject().value(u"hasMore"_s).toBool(), c.hasMore);
        // A cursor is expected only on a page towards older messages with more to come; forward
        // pages have none even when hasMore is true. A missing field reads as an empty string and
        // matches the empty entries.
        EXPECT_EQ(page.data().toObject().value(u"nextCursor"_s).toString(), c.nextCursor);
    }
    const auto around = get(conversation(group, u"/messages/around?aroundSeq=9&limit=6"_s)).data().toObject();
    EXPECT_EQ(seqsOf(around), range(3, 15)); // six each side and the message itself
    // Messages 1 and 2 lie before the window and 16 and 17 after it, so both flags must be set.
    EXPECT_TRUE(around.value(u"hasMoreBefore"_s).toBool());
    EXPECT_TRUE(around.value(u"hasMoreAfter"_s).toBool());

    // The two directions exclude each other, and a negative bound is refused rather than taken as
    // the start.
    EXPECT_EQ(get(conversation(group, u"/messages?afterSeq=1&beforeSeq=5"_s)).httpStatus, 400);
    EXPECT_EQ(get(conversation(group, u"/messages?afterSeq=-1"_s)).httpStatus, 400);
}

TEST_F(ImTest, StrangersAreRefusedEverywhereAndBatchPullMarksTheirConversationsForbidden) {
    // Dana has a valid session but is not in this group, so 403 here is about membership and not
    // about signing in.
    const auto dana = server->signIn(u"dana@plix.test"_s);
    for (const QString &rest : {u"/messages"_s, u"/messages/around?aroundSeq=1"_s, u"/participants"_s,
                               u"/notification-settings"_s}) {
        SCOPED_TRACE(rest.toStdString());
        EXPECT_EQ(get(conversation(group, rest), &dana).httpStatus, 403);
    }
    EXPECT_EQ(server->request("POST", conversation(group, u"/read"_s),
                              QJsonObject{{u"participantId"_s, u"x"_s}, {u"readSeq"_s, 1}}, dana.accessToken)
                  .httpStatus,
              403);

    // Ava pulls her own group together with a made-up id. One refused item does not fail the call:
    // the code stays 0 and each result has its own status, in the order of the items.
    const auto pulled = post(u"/api/im/messages/batch-pull"_s,
                             QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"conversationId"_s, group},
                                                                             {u"afterSeq"_s, 14}},
                                                                 QJsonObject{{u"conversationId"_s, u"c-nope"_s}}}},
                                         {u"limit"_s, 2},
                                         {u"includeParticipants"_s, true},
                                         {u"avatarScope"_s, u"global"_s}});
    ASSERT_EQ(pulled.code(), 0) << qPrintable(pulled.message());
    const auto results = pulled.data().toObject().value(u"results"_s).toArray();
    ASSERT_EQ(results.size(), 2);
    const auto ok = results.at(0).toObject();
    EXPECT_EQ(ok.value(u"status"_s).toString(), u"OK"_s);
    // After 14 with a limit of 2 come 15 and 16; 17 is left, hence hasMore.
    EXPECT_EQ(seqsOf(ok), (QList<qint64>{15, 16}));
    EXPECT_TRUE(ok.value(u"hasMore"_s).toBool());
    EXPECT_FALSE(ok.value(u"myParticipantId"_s).toString().isEmpty());
    EXPECT_EQ(ok.value(u"participants"_s).toArray().size(), 3); // Ava, Ben and the agent
    // An id that does not exist gets the same status as a conversation closed to the caller.
    EXPECT_EQ(results.at(1).toObject().value(u"status"_s).toString(), u"FORBIDDEN"_s);
}

TEST_F(ImTest, ReadMarksClearUnreadOnlyMoveForwardAndReachTheOtherDevices) {
    ASSERT_EQ(avaBen.value(u"group"_s).toObject().value(u"unreadCount"_s).toInt(), 3);
    // Opened before the mark is set, since the event is awaited on this socket.
    const auto device = otherDevice();
    // Marks are set by participant id, which belongs to the conversation and is not the user
    // number, so it is fetched first.
    const QString me = get(conversation(group, u"/participants"_s)).data().toObject().value(u"myParticipantId"_s).toString();
    const auto read = [&](const QString &participantId, qint64 seq) {
        return post(conversation(group, u"/read"_s), QJsonObject{{u"participantId"_s, participantId}, {u"readSeq"_s, seq}});
    };
    // Ava is a member, but she may not set the mark of another participant.
    EXPECT_EQ(read(u"someone-else"_s, 17).httpStatus, 403);
    // A mark far beyond the last message is accepted, not refused; the event below shows the value
    // that was kept.
    ASSERT_EQ(read(me, 9007199254740991LL).code(), 0);
    EXPECT_EQ(card().value(u"group"_s).toObject().value(u"unreadCount"_s).toInt(), 0);
    const auto pushed = device->waitForEvent(u"im.outbox"_s);
    ASSERT_TRUE(pushed);
    const auto data = eventData(*pushed);
    EXPECT_EQ(data.value(u"eventType"_s).toString(), u"CONVERSATION_READ"_s);
    EXPECT_EQ(data.value(u"conversationId"_s).toString(), group);
    EXPECT_EQ(data.value(u"payload"_s).toObject().value(u"readSeq"_s).toInteger(), 17); // capped at the last message

    // A lower mark changes nothing: the next message is still one unread.
    ASSERT_EQ(read(me, 2).code(), 0);
    const auto ben = server->signIn(u"ben@plix.test"_s);
    // Had the mark gone back to 2, older messages would count again and the number would be above
    // one. The new message comes from Ben, so it is unread for Ava.
    server->postMessage(group, ben.userNo, u"One more"_s);
    EXPECT_EQ(card().value(u"group"_s).toObject().value(u"unreadCount"_s).toInt(), 1);
}

TEST_F(ImTest, NotificationSettingsChangeByVersionAndTheChangeReachesTheOtherDevices) {
    const auto initial = get(conversation(group, u"/notification-settings"_s)).data().toObject();
    EXPECT_EQ(initial.value(u"conversationId"_s).toString(), group);
    const auto settings = initial.value(u"notificationSettings"_s).toObject();
    EXPECT_EQ(settings.value(u"level"_s).toString(), u"ALL"_s);
    // The starting version is read, not assumed; the later checks use only its relation to this
    // value.
    const qint64 version = settings.value(u"version"_s).toInteger();
    const auto device = otherDevice();
    // The caller names the version it last saw, and the change is taken only if that is still the
    // current one.
    const auto put = [&](const QString &level, qint64 expected) {
        return server->request("PUT", conversation(group, u"/notification-settings"_s),
                               QJsonObject{{u"level"_s, level}, {u"expectedVersion"_s, expected}}, ava.accessToken);
    };

    const auto muted = put(u"NONE"_s, version);
    ASSERT_EQ(muted.code(), 0) << qPrintable(muted.message());
    const auto now = muted.data().toObject().value(u"notificationSettings"_s).toObject();
    EXPECT_EQ(now.value(u"level"_s).toString(), u"NONE"_s);
    EXPECT_EQ(now.value(u"version"_s).toInteger(), version + 1);
    const auto pushed = device->waitForEvent(u"im.outbox"_s);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(eventData(*pushed).value(u"eventType"_s).toString(), u"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED"_s);
    // The event carries the same object as the answer, so another device can apply it without
    // asking again.
    EXPECT_EQ(eventData(*pushed).value(u"payload"_s).toObject(), muted.data().toObject());
    // The island list must show the new settings too, version included.
    EXPECT_EQ(card().value(u"group"_s).toObject().value(u"notificationSettings"_s).toObject(), now);

    // Repeats the old version after the change has raised it by one, as a device that missed the
    // event would.
    const auto stale = put(u"ALL"_s, version);
    EXPECT_EQ(stale.httpStatus, 409);
    EXPECT_EQ(stale.data().toObject(), muted.data().toObject()); // the current settings ride along
    // Sent with the current version, so the refusal can only be about the unknown level and is a
    // 400, not a 409.
    EXPECT_EQ(put(u"SOME"_s, version + 1).httpStatus, 400);
}

TEST_F(ImTest, OnlyThePrivateAiChatHidesAndItComesBackOnUnhide) {
    const auto device = otherDevice();
    ASSERT_EQ(post(conversation(direct, u"/hide"_s), QJsonValue(QJsonValue::Undefined)).code(), 0);
    // The hidden chat's key is left out of the island altogether, not set to null or flagged.
    EXPECT_FALSE(card().contains(u"directAi"_s));
    // Hiding removes nothing: with the query flag the same conversation is listed again under its
    // old id.
    const auto withHidden = findByField(cards(u"?includeHiddenDirectAi=true"_s), u"group.title"_s, u"Ava & Ben"_s);
    EXPECT_EQ(withHidden.value(u"directAi"_s).toObject().value(u"conversationId"_s).toString(), direct);
    const auto pushed = device->waitForEvent(u"im.outbox"_s);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(eventData(*pushed).value(u"eventType"_s).toString(), u"CONVERSATION_HIDDEN"_s);

    ASSERT_EQ(post(conversation(direct, u"/unhide"_s)).code(), 0);
    EXPECT_EQ(card().value(u"directAi"_s).toObject().value(u"conversationId"_s).toString(), direct);
    // The group is refused as a bad request although Ava is a member of it.
    EXPECT_EQ(post(conversation(group, u"/hide"_s)).httpStatus, 400);
}

TEST_F(ImTest, SearchFindsTextAsTextNewestFirst) {
    // Capitals find lower-case text or the reverse, as the second search shows. With a limit of 1
    // only the newest match, 13, is returned and an older one remains.
    const auto found = get(conversation(group, u"/messages/search?keyword=NOODLE&limit=1"_s)).data().toObject();
    ASSERT_EQ(seqsOf(found), QList<qint64>{13});
    EXPECT_TRUE(found.value(u"hasMore"_s).toBool());
    // The cursor goes in as beforeSeq, which is exclusive, so 13 is not found twice and 8 ends the
    // list.
    const auto more = get(conversation(group, u"/messages/search?keyword=noodle&beforeSeq="_s +
                                                  found.value(u"nextCursor"_s).toString()))
                          .data()
                          .toObject();
    EXPECT_EQ(seqsOf(more), QList<qint64>{8});
    EXPECT_FALSE(more.value(u"hasMore"_s).toBool());
    // %25 decodes to a percent sign. Taken as an SQL LIKE wildcard it would match every message;
    // the empty result shows it is searched for literally.
    EXPECT_TRUE(seqsOf(get(conversation(group, u"/messages/search?keyword=%25"_s)).data()).isEmpty());
    // %20 decodes to a single blank, and a keyword of blanks alone is refused rather than matching
    // all text with spaces.
    EXPECT_EQ(get(conversation(group, u"/messages/search?keyword=%20"_s)).httpStatus, 400);
}

TEST_F(ImTest, AnEndpointIsKeptPerInstallId) {
    // Client type and fingerprint stay the same in every call, so a difference in the result can
    // only come from the install id.
    const auto upsert = [&](const QString &installId) {
        return post(u"/api/im/endpoints/upsert"_s, QJsonObject{{u"clientType"_s, u"WEB"_s},
                                                               {u"installId"_s, installId},
                                                               {u"deviceFingerprint"_s, u"web-6.1"_s}});
    };
    const auto first = upsert(u"app-1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b"_s);
    ASSERT_EQ(first.code(), 0) << qPrintable(first.message());
    const QString endpointId = first.data().toObject().value(u"endpointId"_s).toString();
    EXPECT_FALSE(endpointId.isEmpty());
    // Repeating the call must return the existing endpoint, not create another.
    EXPECT_EQ(upsert(u"app-1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b"_s).data().toObject().value(u"endpointId"_s).toString(),
              endpointId);
    EXPECT_NE(upsert(u"app-other"_s).data().toObject().value(u"endpointId"_s).toString(), endpointId);
    // An install id shaped like a path is refused, so not every string is accepted.
    EXPECT_EQ(upsert(u"../../etc"_s).httpStatus, 400);
    // Here the client type is missing, which, unlike the fingerprint, is required.
    EXPECT_EQ(post(u"/api/im/endpoints/upsert"_s, QJsonObject{{u"installId"_s, u"app-x"_s}}).httpStatus, 400);
    // The fingerprint is optional.
    const auto bare = post(u"/api/im/endpoints/upsert"_s,
                           QJsonObject{{u"clientType"_s, u"WEB"_s}, {u"installId"_s, u"app-bare"_s}});
    EXPECT_EQ(bare.code(), 0) << qPrintable(bare.message());
}

TEST_F(ImTest, AccountNotificationPreferencesHaveDefaultsAndChangeOneKeyAtATime) {
    const auto defaults = get(u"/api/me/notification-settings"_s).data().toObject();
    // Comparing whole objects also catches a key too many or too few, not just a wrong value.
    EXPECT_EQ(defaults, (QJsonObject{{u"imMessageEnabled"_s, true},
                                     {u"friendEnabled"_s, true},
                                     {u"desktopMutePhoneEnabled"_s, false},
                                     {u"dockEnabled"_s, true},
                                     {u"dockTabVisible"_s, true}}));
    // Only one key is sent; the other four must keep their values, which the comparison with the
    // full object checks.
    const auto changed = server->request("PUT", u"/api/me/notification-settings"_s,
                                         QJsonObject{{u"imMessageEnabled"_s, false}}, ava.accessToken);
    ASSERT_EQ(changed.code(), 0);
    auto expected = defaults;
    expected.insert(u"imMessageEnabled"_s, false);
    EXPECT_EQ(changed.data().toObject(), expected);
    // Read again to show that the change was stored and not merely echoed in the answer.
    EXPECT_EQ(get(u"/api/me/notification-settings"_s).data().toObject(), expected);
    // The first body has an unknown key with SQL in its name, the second a known key with a string
    // where a boolean belongs; both must give 400.
    for (const auto &bad : {QJsonObject{{u"im_message_enabled = 0; --"_s, true}},
                            QJsonObject{{u"friendEnabled"_s, u"yes"_s}}}) {
        EXPECT_EQ(server->request("PUT", u"/api/me/notification-settings"_s, bad, ava.accessToken).httpStatus, 400);
    }
}

} // namespace
} // namespace plix::test
