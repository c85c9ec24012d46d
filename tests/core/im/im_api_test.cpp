/*
 * Checks what the im calls send and how they read what comes back, using a harness whose transport
 * records requests. A test sets the shared field answer, awaits a call on the api, then examines
 * the newest request through last(), pathAndQuery() and body(). The order matters: answer has to
 * be in place before the call, and a request has to be examined before another one follows it. An
 * answer that cannot be read is expected to throw ValidationError, while a batch pull marks or
 * drops single bad results and keeps the rest.
 */
#include "core/im/im_api.h"

#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/inbox/inbox_test_support.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class ImApiTest : public ::testing::Test {
protected:
    InboxHarness h;
    QJsonValue answer = QJsonValue();

    void SetUp() override {
        // The lambda reads answer when a request arrives, not when the route is installed, so a
        // test can assign a new answer between calls without touching the route.
        h.otherRoutes = [this](const TransportRequest &) { return okData(answer); };
    }
    // Needs at least one recorded request, since an empty list has no last element.
    const TransportRequest &last() const { return h.transport.sent.last(); }
    // The path stays fully encoded so that an escaped slash remains visible: the id c/1 shows as
    // c%2F1, where a decoded path would look like two segments.
    QString pathAndQuery() const {
        const QUrl url(last().url);
        return url.path(QUrl::FullyEncoded) + (url.hasQuery() ? u"?"_s + url.query() : QString());
    }
    // A missing body reads as an empty object here, so this cannot tell the two apart. Tests that
    // care about the difference look at last().body itself.
    QJsonObject body() const { return QJsonDocument::fromJson(last().body.value_or(QByteArray())).object(); }
};

TEST_F(ImApiTest, CallsReachTheirPathsWithEncodedIdsAndTheirBodies) {
    answer = QJsonObject{{u"conversationId"_s, u"c/1"_s},
                         {u"notificationSettings"_s, QJsonObject{{u"level"_s, u"NONE"_s}, {u"version"_s, 3}}}};
    // Version 2 goes out and version 3 comes back, so the check below can only pass if the result
    // was read from the answer and not copied from the request.
    const auto settings = await(h.api->conversations.updateConversationNotificationSettings(
        u"c/1"_s, {.level = u"NONE"_s, .expectedVersion = 2}));
    EXPECT_EQ(settings.notificationSettings.version, 3);
    EXPECT_EQ(methodName(last().method), u"PUT"_s);
    EXPECT_EQ(pathAndQuery(), u"/api/im/conversations/c%2F1/notification-settings"_s);
    EXPECT_EQ(body(), (QJsonObject{{u"level"_s, u"NONE"_s}, {u"expectedVersion"_s, 2}}));

    answer = QJsonValue();
    // The number is 2^53 - 1, the top of the range in which a double holds every whole number
    // exactly. The body is read back as a double, so a sequence number cut down to 32 bits on its
    // way out would show.
    await(h.api->conversations.markRead(u"c1"_s, {.participantId = u"p1"_s, .readSeq = 9'007'199'254'740'991}));
    EXPECT_EQ(pathAndQuery(), u"/api/im/conversations/c1/read"_s);
    EXPECT_EQ(body().value(u"readSeq"_s).toDouble(), 9'007'199'254'740'991.0);
    // An endpoint id that was not given is left out of the body altogether, not sent as null.
    EXPECT_FALSE(body().contains(u"endpointId"_s));

    await(h.api->hiding.hideConversation(u"d1"_s));
    EXPECT_EQ(pathAndQuery(), u"/api/im/conversations/d1/hide"_s);
    EXPECT_FALSE(last().body);

    answer = QJsonObject{{u"accountNo"_s, u"1"_s}, {u"accountUuid"_s, u"u"_s}, {u"conversationId"_s, u"c"_s},
                         {u"displayName"_s, u"G"_s}, {u"participantId"_s, u"p"_s}, {u"alreadyMember"_s, false}};
    await(h.api->groups.joinByInvite(u"code"_s, u"   "_s));
    EXPECT_FALSE(last().body); // a blank nickname sends no body
    // The nickname is trimmed before it is sent, so " Bo " arrives as "Bo".
    await(h.api->groups.joinByInvite(u"code"_s, u" Bo "_s));
    EXPECT_EQ(body(), (QJsonObject{{u"nickname"_s, u"Bo"_s}}));

    answer = QJsonObject{{u"items"_s, QJsonArray()}, {u"hasMore"_s, false}};
    await(h.api->messages.fetchMessages(u"c1"_s, {.afterSeq = 5, .limit = 100}));
    EXPECT_EQ(pathAndQuery(), u"/api/im/conversations/c1/messages?afterSeq=5&limit=100"_s);

    answer = QJsonObject{{u"items"_s, QJsonArray()}};
    // A repeated id goes out once, at its first position: m1, m2, m1 becomes m1, m2.
    await(h.api->messages.fetchMessageMedia(u"c1"_s, {u"m1"_s, u"m2"_s, u"m1"_s}));
    EXPECT_EQ(body().value(u"messageIds"_s).toArray(), (QJsonArray{u"m1"_s, u"m2"_s}));
}

TEST_F(ImApiTest, EveryFeatureWritesItsRequestBodies) {
    // Each call sets the answer it needs before it awaits, and path and body are what the newest
    // request must then hold.
    struct Case {
        const char *name;
        std::function<void()> call;
        QString path;
        QJsonObject body;
    };
    const QJsonObject record = textRecord(u"c1"_s, 1, 1);
    const Case cases[] = {
        {"recall", [&] { answer = record; await(h.api->messageActions.recallMessage(u"m/1"_s, u"e1"_s)); },
         u"/api/im/messages/m%2F1/recall"_s, {{u"operatorEndpointId"_s, u"e1"_s}}},
        {"delete for me",
         [&] {
             answer = QJsonObject{{u"deletedMessageIds"_s, QJsonArray{u"m1"_s}}};
             await(h.api->messageActions.deleteMessagesForMe(
                 {.conversationId = u"c1"_s, .messageIds = {u"m1"_s}, .operatorEndpointId = u"e1"_s}));
         },
         u"/api/im/messages/delete-for-me"_s,
         {{u"conversationId"_s, u"c1"_s}, {u"messageIds"_s, QJsonArray{u"m1"_s}}, {u"operatorEndpointId"_s, u"e1"_s}}},
        {"clear for me",
         [&] {
             answer = QJsonObject{{u"clearedBeforeSeq"_s, 4}};
             EXPECT_EQ(await(h.api->messageActions.clearConversationForMe(u"c1"_s, u"e1"_s)), 4);
         },
         u"/api/im/conversations/c1/clear-for-me"_s, {{u"operatorEndpointId"_s, u"e1"_s}}},
        {"reaction", [&] {
             // The final false selects the remove path, and the flag itself does not appear in the
             // body.
             answer = QJsonObject{{u"changed"_s, true}, {u"message"_s, record}};
             await(h.api->messageActions.changeMessageReaction(u"m1"_s, u"r1"_s, false));
         },
         u"/api/im/messages/m1/reactions/remove"_s, {{u"reactionTypeId"_s, u"r1"_s}}},
        {"link check", [&] {
             answer = QJsonObject{{u"allow"_s, true}};
             EXPECT_TRUE(await(h.api->messageActions.checkLink({.url = u"https://x.test"_s, .messageId = u"m1"_s})));
         },
         u"/api/im/link-check"_s, {{u"url"_s, u"https://x.test"_s}, {u"messageId"_s, u"m1"_s}}},
        {"reply intensity", [&] {
             answer = QJsonObject{{u"intensity"_s, u"ACTIVE"_s}};
             await(h.api->groups.updateGroupReplyIntensity(u"g1"_s, GroupReplyIntensity::Active));
         },
         u"/api/im/groups/g1/reply-intensity"_s, {{u"intensity"_s, u"ACTIVE"_s}}},
        {"endpoint", [&] {
             answer = QJsonObject{{u"endpointId"_s, u"e1"_s}};
             await(h.api->endpoints.upsertEndpoint({u"WEB"_s, u"app-1"_s, u"web-1"_s}));
         },
         u"/api/im/endpoints/upsert"_s,
         {{u"clientType"_s, u"WEB"_s}, {u"installId"_s, u"app-1"_s}, {u"deviceFingerprint"_s, u"web-1"_s}}},
        {"batch pull", [&] {
             // Conversation b has no afterSeq, so its item carries no such key, while a sends 3.
             // The expected body also holds avatarScope, which the call does not set.
             answer = QJsonObject{{u"results"_s, QJsonArray()}};
             await(h.api->messages.batchPullMessages(
                 {.items = {{u"a"_s, 3}, {u"b"_s, {}}}, .limit = 15, .includeParticipants = true}));
         },
         u"/api/im/messages/batch-pull"_s,
         {{u"items"_s, QJsonArray{QJsonObject{{u"conversationId"_s, u"a"_s}, {u"afterSeq"_s, 3}},
                                  QJsonObject{{u"conversationId"_s, u"b"_s}}}},
          {u"limit"_s, 15}, {u"avatarScope"_s, u"global"_s}, {u"includeParticipants"_s, true}}},
        {"meme clone", [&] {
             answer = QJsonValue();
             // A null answer does not read as a result, so the call throws. The request has
             // already been sent by then, which is why the loop can still check its path and body.
             EXPECT_THROW(await(h.api->memes.cloneCustomMeme(42)), ValidationError);
         },
         u"/api/meme/custom/clone"_s, {{u"sourceMemeId"_s, 42}}},
    };
    for (const Case &c : cases) {
        c.call();
        EXPECT_EQ(pathAndQuery(), c.path) << c.name;
        // Whole objects are compared, so an extra key fails the case just as a missing one does.
        EXPECT_EQ(body(), c.body) << c.name;
    }
}

TEST_F(ImApiTest, AnAnswerThatDoesNotReadIsAnErrorForTheCaller) {
    const std::function<void()> calls[] = {
        [&] { await(h.api->endpoints.upsertEndpoint({u"WEB"_s, u"app-1"_s, u"web-1"_s})); },
        [&] { await(h.api->participants.listParticipants(u"c1"_s)); },
        [&] { await(h.api->groups.getGroupReplyIntensity(u"g1"_s)); },
        [&] { await(h.api->messageActions.checkLink({.url = u"https://x.test"_s})); },
        [&] { await(h.api->conversations.listConversations()); },
    };
    // One object serves all the calls: it is valid JSON but has none of the fields they look for,
    // so an absent field must not turn into a default value.
    answer = QJsonObject{{u"unexpected"_s, true}};
    for (const auto &call : calls)
        EXPECT_THROW(call(), ValidationError);
}

TEST_F(ImApiTest, BatchPullKeepsValidResultsAndMarksMalformedOnesWithAnId) {
    int completions = 0;
    QList<ImMessage> seen;
    // A local class cannot use the variables of the function around it, so the observer reaches
    // the counter and the list through pointers that must be set before the first read.
    struct Observer final : MessageReadObserver {
        int *count;
        QList<ImMessage> *seen;
        Completion beginRead(const QStringList &) override {
            return [this](const QList<ImMessage> &records) {
                ++*count;
                *seen = records;
            };
        }
    } observer;
    observer.count = &completions;
    observer.seen = &seen;
    const auto api = createImApi(*h.http, &observer);
    // Four entries go in and three come out. The first is valid, the second has a numeric status
    // and becomes ERROR under its own id, the third has no id and is dropped, and the fourth keeps
    // its FORBIDDEN status, which puts it at index 2.
    answer = QJsonObject{{u"results"_s,
                          QJsonArray{QJsonObject{{u"conversationId"_s, u"ok"_s},
                                                 {u"status"_s, u"OK"_s},
                                                 {u"items"_s, QJsonArray{textRecord(u"ok"_s, 1, 1)}},
                                                 {u"hasMore"_s, false}},
                                     QJsonObject{{u"conversationId"_s, u"bad"_s}, {u"status"_s, 7}},
                                     QJsonObject{{u"status"_s, u"OK"_s}},
                                     QJsonObject{{u"conversationId"_s, u"no"_s}, {u"status"_s, u"FORBIDDEN"_s}}}}};
    const auto results = await(api->messages.batchPullMessages({.items = {{u"ok"_s, 0}, {u"bad"_s, {}}}, .limit = 15}));
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[1].conversationId, u"bad"_s);
    EXPECT_EQ(results[1].status, u"ERROR"_s);
    EXPECT_EQ(results[2].status, u"FORBIDDEN"_s);
    EXPECT_EQ(body().value(u"avatarScope"_s).toString(), u"global"_s);
    // The observer is completed once for the whole batch, not once per conversation, and receives
    // the records of the valid result.
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].conversationId, u"ok"_s);
}

} // namespace
