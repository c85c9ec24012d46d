/*
 * Drives realtime outbox events through the lifecycle into the conversation cache, the
 * conversation list and the warmer, and checks what each one leaves behind. The fixture signs in
 * account u1 before it builds the lifecycle, so tests start with the line connecting and a first
 * list sync under way. Tests that read the list or count requests wait for that sync first. Time
 * comes from the harness clock, so debounce and poll periods pass only when a test advances it and
 * then drains the event loop. Table tests reset the cache between rows, because the fixture is
 * shared by the whole loop.
 */
#include "core/inbox/messaging_lifecycle.h"
#include "core/messages/message_schema.h"

#include "core/realtime/app_realtime_client.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/realtime/fake_realtime_socket.h"
#include "core/session/session_test_support.h"
#include "inbox_test_support.h"
#include "support/await.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Base time in milliseconds for cards and records. Most records add their sequence number to it,
// so a higher sequence is also a later message.
constexpr qint64 kNow = 1'700'000'000'000;

// Gives the realtime client the same u1 token that SetUp saves in the session store, so both sides
// speak for one account.
class StaticTokens final : public RealtimeTokenSource {
public:
    QString accessToken() const override { return tokenFor(u"u1"_s); }
};

class MessagingLifecycleTest : public ::testing::Test {
protected:
    InboxHarness h;
    AuthHarness auth;
    StaticTokens tokens;
    FakeRealtimeSocketFactory sockets;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<MessagingLifecycle> lifecycle;
    // Receives one "conversation:query" string for each settled agent reply. It is declared after
    // the lifecycle and so destroyed before it, which is why TearDown resets the lifecycle by hand
    // while this list still exists.
    QStringList settled;

    void SetUp() override {
        // Card a is one second newer than b, so a leads until an event moves b up. The last
        // sequences matter as well: 10 is the next message in b, and anything above 4 is new in a.
        h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow - 1'000, .lastSeq = 4}),
                   islandCard({.spaceNo = u"b"_s, .lastMessageMs = kNow - 2'000, .lastSeq = 9})};
        RealtimeManagerDeps deps;
        deps.clock = &h.clock;
        deps.tokens = &tokens;
        // The client runs on the harness clock and takes its sockets from the fake factory, so no
        // test depends on a server listening at the URL.
        deps.createClient = [this](RealtimeClientCallbacks callbacks) {
            AppRealtimeEnvironment environment;
            environment.clock = &h.clock;
            environment.tokens = &tokens;
            environment.wsUrl = [] { return QUrl(u"ws://127.0.0.1:1/ws"_s); };
            environment.socketFactory = sockets.factory();
            return createAppRealtimeClient(environment, std::move(callbacks));
        };
        realtime = std::make_unique<RealtimeManager>(std::move(deps));
        // The session's own island refresh is not under test: answer it, so it never stays pending.
        auth.transport.respond = [](const TransportRequest &) { return failData(503, 503); };
        // The session has to be saved before bootstrap, which restores it. The lifecycle is built
        // only after that, so it must pick up an account that is already signed in and not just
        // wait for a change.
        await(auth.store->save({.userNo = u"u1"_s, .accessToken = tokenFor(u"u1"_s)}));
        await(auth.controller->bootstrap());
        // The dependencies are plain pointers into the fixture, so they must outlive the
        // lifecycle.
        lifecycle = std::make_unique<MessagingLifecycle>(MessagingLifecycleDeps{.auth = auth.controller.get(),
                                                                                .realtime = realtime.get(),
                                                                                .list = h.list.get(),
                                                                                .groups = h.groups.get(),
                                                                                .cache = &h.cache,
                                                                                .warmer = h.warmer.get(),
                                                                                .clock = &h.clock,
                                                                                .participants = &h.api->participants,
                                                                                .settleAgentReplying =
                                                                                    [this](const QString &id,
                                                                                           const QString &query) {
                                                                                        settled << id + u':' + query;
                                                                                    }});
        // Lets the work queued by construction run before the test body starts.
        drainEvents();
    }
    void TearDown() override {
        // The lifecycle goes first because it holds a raw pointer to the realtime manager.
        // Draining afterwards runs what both left queued while the harness is still alive.
        lifecycle.reset();
        realtime.reset();
        drainEvents();
    }

    // Builds the event through the same JSON reader for every test, so rows can pass incomplete or
    // badly typed payloads and see how they are handled.
    static ImOutboxEvent outbox(const QString &type, const QString &conversationId, const QJsonObject &payload) {
        return readImOutboxEvent(
            QJsonObject{{u"eventType"_s, type}, {u"conversationId"_s, conversationId}, {u"payload"_s, payload}});
    }
    // A new text message with the given sequence, timed that many milliseconds after the base
    // time.
    static ImOutboxEvent accepted(const QString &conversationId, qint64 seq) {
        return outbox(u"MESSAGE_ACCEPTED"_s, conversationId,
                      {{u"message"_s, textRecord(conversationId, seq, kNow + seq)}});
    }
};

// The quiet period restarts with each event. The events come at 0 and 500 ms; at 1299 ms nothing
// has been sent, although 800 ms have long passed since the first, and at 1300 ms, 800 after the
// second, one request goes out.
TEST_F(MessagingLifecycleTest, SignInConnectsAndSyncsAndABurstOfEventsSyncsOnceAfterTheQuiet) {
    EXPECT_EQ(realtime->getStatus(), RealtimeStatus::Connecting);
    EXPECT_EQ(realtime->getSyncMaxAttempts(), 10);
    // The sync caused by signing in has to finish before requests are counted, or it would be
    // taken for one caused by the events.
    ASSERT_TRUE(waitUntil([&] { return h.list->entries().size() == 2; }));
    const int before = h.sentTo(u"/api/spaces"_s);

    // Sequence 10 directly follows the 9 on b's card, and 11 follows that, so both count as
    // unread.
    lifecycle->handleOutboxEvent(accepted(groupIdOf(u"b"_s), 10));
    h.clock.advance(500);
    lifecycle->handleOutboxEvent(accepted(groupIdOf(u"b"_s), 11));
    h.clock.advance(799);
    drainEvents();
    EXPECT_EQ(h.sentTo(u"/api/spaces"_s), before);
    // The row moved already; the service's list follows the quiet.
    EXPECT_EQ(h.order().first(), u"b"_s);
    EXPECT_EQ(h.list->entries().first().group.unreadCount, 2);
    h.clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return h.sentTo(u"/api/spaces"_s) == before + 1; }));
    // The clock stands at 6300 ms after this, still short of the 15 s poll, so an extra request
    // here could only come from the burst itself.
    h.clock.advance(5'000);
    drainEvents();
    EXPECT_EQ(h.sentTo(u"/api/spaces"_s), before + 1);

    // While the line is not ready, the list is synced every 15 s.
    h.clock.advance(MessagingLifecycle::kNotReadyPollMs + MessagingLifecycle::kListSyncDebounceMs);
    // One poll interval plus one quiet period has passed, which is room for exactly one more sync.
    EXPECT_TRUE(waitUntil([&] { return h.sentTo(u"/api/spaces"_s) == before + 2; }));
}

// Every row starts from the same three messages in the open conversation x and checks three
// effects together: the records left in the cache, whether a list sync is waiting, and which agent
// replies were settled.
TEST_F(MessagingLifecycleTest, EachOutboxEventTypeDoesItsOwnWork) {
    ASSERT_TRUE(waitUntil([&] { return h.list->entries().size() == 2; }));
    const QString open = u"x"_s; // open: no warming to wait for
    h.cache.setOpen(open, true);
    // The payload names conversation x itself. The row that wraps it in an event for y therefore
    // contradicts itself, and is expected to have no effect.
    const QJsonObject settings{{u"conversationId"_s, open},
                               {u"notificationSettings"_s, QJsonObject{{u"level"_s, u"NONE"_s}, {u"version"_s, 2}}}};
    struct Case {
        const char *name;
        ImOutboxEvent event;
        QStringList records; // x's ids afterwards, from x-m1, x-m2, x-m3
        // Whether the event leaves a debounced list sync pending. An unreadable deletion still
        // asks for one although it changes no record, while edits and reactions do not.
        bool listSync;
        // Expected "conversation:query" entries. A skipped reply is settled through the callback
        // for y, but not for x, which is open.
        QStringList settled = {};
    };
    // The recall carries no record, so id and version alone must be enough to mark x-m2. "Clear
    // for me" has an empty conversation id on the event, and the one in the payload is used.
    // Reactions for x-m4, which is not cached, do not add it, whereas an unknown type that carries
    // a full record does.
    const Case cases[] = {
        {"recall without its record",
         outbox(u"MESSAGE_RECALLED"_s, open, {{u"messageId"_s, u"x-m2"_s}, {u"conversationSeq"_s, 2}, {u"currentVersion"_s, 2}}),
         {u"x-m1"_s, u"x-m2 recalled"_s, u"x-m3"_s}, true},
        {"delete for me",
         outbox(u"MESSAGE_DELETED"_s, open, {{u"kind"_s, u"DELETE_FOR_ME"_s}, {u"messageIds"_s, QJsonArray{u"x-m1"_s}}}),
         {u"x-m2"_s, u"x-m3"_s}, true},
        {"clear for me", outbox(u"MESSAGE_DELETED"_s, u""_s, {{u"kind"_s, u"CLEAR_FOR_ME"_s}, {u"conversationId"_s, open}}),
         {}, true},
        {"unreadable deletion", outbox(u"MESSAGE_DELETED"_s, open, {{u"kind"_s, u"DELETE_FOR_ME"_s}, {u"messageIds"_s, 1}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, true},
        {"media-only edit", outbox(u"MESSAGE_EDITED"_s, open, {{u"mediaChanged"_s, true}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, false},
        {"reactions", outbox(u"MESSAGE_REACTIONS_UPDATED"_s, open, {{u"message"_s, textRecord(open, 4, kNow)}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, false},
        {"an unknown type", outbox(u"CONVERSATION_READ"_s, open, {{u"readSeq"_s, 3}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, false},
        {"an unknown type with a record", outbox(u"MESSAGE_PINNED"_s, open, {{u"message"_s, textRecord(open, 4, kNow)}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s, u"x-m4"_s}, false},
        {"notification settings", outbox(u"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED"_s, open, settings),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, true},
        {"settings of another conversation", outbox(u"PARTICIPANT_NOTIFICATION_SETTINGS_UPDATED"_s, u"y"_s, settings),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, false},
        {"reply skipped", outbox(u"ASSISTANT_REPLY_SKIPPED"_s, u"y"_s, {{u"queryImMessageId"_s, u"q1"_s}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, false, {u"y:q1"_s}},
        {"reply skipped in the open one", outbox(u"ASSISTANT_REPLY_SKIPPED"_s, open, {{u"queryImMessageId"_s, u"q2"_s}}),
         {u"x-m1"_s, u"x-m2"_s, u"x-m3"_s}, false},
    };
    for (const Case &c : cases) {
        // Eviction must also forget recalls and deletions. Otherwise x-m1, deleted in the second
        // row, could not come back for the fourth, which expects all three messages.
        h.cache.evict(open);
        for (qint64 seq : {1, 2, 3})
            h.cache.mergeRecord(readImMessage(textRecord(open, seq, kNow)));
        settled.clear();
        lifecycle->handleOutboxEvent(c.event);
        QStringList records;
        // The suffix folds the recalled state into the id, so one list comparison covers both
        // presence and state.
        for (const ImMessage &m : h.cache.records(open))
            records << m.messageId + (m.displayStatus == DisplayStatus::Recalled ? u" recalled"_s : QString());
        EXPECT_EQ(records, c.records) << c.name;
        // Read before the clock moves, since the event only schedules the sync.
        EXPECT_EQ(lifecycle->isListSyncPending(), c.listSync) << c.name;
        EXPECT_EQ(settled, c.settled) << c.name;
        // Runs out the quiet period so that the next row does not inherit a pending sync.
        h.clock.advance(MessagingLifecycle::kListSyncDebounceMs);
        drainEvents();
    }
}

// Deliveries out of order and twice, through the realtime path into the cache:
// what stays is what the merge rules say, whatever the order of arrival.
TEST_F(MessagingLifecycleTest, LateAndRepeatedDeliveriesNeverUndoNewerCopies) {
    // The conversation is open, so events change its records without starting a warm pull that
    // could bring in other copies.
    const QString open = u"x"_s;
    h.cache.setOpen(open, true);
    // Builds a full copy of message x-m1 at a given version. Without a reaction version both
    // reaction fields are left out, which is different from sending an empty list; with one, the
    // count repeats the version so that copies differ visibly.
    const auto copy = [&](qint64 version, const QString &status, const QString &text,
                          std::optional<qint64> reactionVersion = std::nullopt) {
        QJsonObject record = textRecord(open, 1, kNow, text);
        record.insert(u"currentVersion"_s, version);
        record.insert(u"displayStatus"_s, status);
        if (reactionVersion) {
            record.insert(u"reactionVersion"_s, *reactionVersion);
            record.insert(u"reactions"_s,
                          QJsonArray{QJsonObject{{u"reactionTypeId"_s, u"r"_s},
                                                 {u"count"_s, double(*reactionVersion)},
                                                 {u"participants"_s, QJsonArray()}}});
        }
        return record;
    };
    const auto event = [&](const QString &type, const QJsonObject &record) {
        return outbox(type, open, {{u"message"_s, record}});
    };
    // Names the id that the copies share, x-m1, so a later copy tries to bring back a deleted
    // message.
    const ImOutboxEvent deleted =
        outbox(u"MESSAGE_DELETED"_s, open, {{u"kind"_s, u"DELETE_FOR_ME"_s}, {u"messageIds"_s, QJsonArray{u"x-m1"_s}}});
    struct Case {
        const char *name;
        QList<ImOutboxEvent> events;
        QString expected; // "text status version reactionVersion", or "" for gone
    };
    // Content and reactions are versioned separately: after reactions 6, an edit at version 2
    // carrying reactions 5 gives the new text with reactions 6. A recall is final, so an edit at
    // version 3 does not replace the recall at 2. A deletion for me holds against version 5 as
    // well.
    const Case cases[] = {
        {"an older version after a newer one",
         {event(u"MESSAGE_EDITED"_s, copy(4, u"EDITED"_s, u"four"_s)),
          event(u"MESSAGE_ACCEPTED"_s, copy(3, u"NORMAL"_s, u"three"_s))},
         u"four EDITED 4 -"_s},
        {"the same copy twice",
         {event(u"MESSAGE_ACCEPTED"_s, copy(1, u"NORMAL"_s, u"one"_s)),
          event(u"MESSAGE_ACCEPTED"_s, copy(1, u"NORMAL"_s, u"one"_s))},
         u"one NORMAL 1 -"_s},
        {"an edit after the recall",
         {event(u"MESSAGE_RECALLED"_s, copy(2, u"RECALLED"_s, u""_s)),
          event(u"MESSAGE_EDITED"_s, copy(3, u"EDITED"_s, u"back"_s))},
         u" RECALLED 2 -"_s},
        {"older reactions after newer ones",
         {event(u"MESSAGE_REACTIONS_UPDATED"_s, copy(1, u"NORMAL"_s, u"one"_s, 6)),
          event(u"MESSAGE_REACTIONS_UPDATED"_s, copy(1, u"NORMAL"_s, u"one"_s, 5))},
         u"one NORMAL 1 6"_s},
        {"an edit carrying older reactions",
         {event(u"MESSAGE_REACTIONS_UPDATED"_s, copy(1, u"NORMAL"_s, u"one"_s, 6)),
          event(u"MESSAGE_EDITED"_s, copy(2, u"EDITED"_s, u"two"_s, 5))},
         u"two EDITED 2 6"_s},
        {"a copy after delete for me", {deleted, event(u"MESSAGE_EDITED"_s, copy(5, u"EDITED"_s, u"again"_s))}, u""_s},
    };
    for (const Case &c : cases) {
        h.cache.evict(open);
        // Every row begins with version 1, text "one" and no reactions, so a first event at
        // version 1 is already a repeat.
        h.cache.mergeRecord(readImMessage(copy(1, u"NORMAL"_s, u"one"_s)));
        for (const ImOutboxEvent &e : c.events)
            lifecycle->handleOutboxEvent(e);
        const QList<ImMessage> records = h.cache.records(open);
        // All copies share one id, so a second record would mean a copy was added instead of
        // merged.
        ASSERT_LE(records.size(), 1) << c.name;
        QString got;
        if (!records.isEmpty()) {
            const ImMessage &m = records.first();
            // An unrecognised status is printed just before the known one and so breaks the match.
            // A recalled message has no text, which leaves the leading space in " RECALLED 2 -". A
            // missing version shows as -1 and missing reactions as "-".
            got = m.displayTextPreview.value_or(QString()) + u' ' + m.unknownDisplayStatus
                + (m.displayStatus == DisplayStatus::Normal     ? u"NORMAL"_s
                   : m.displayStatus == DisplayStatus::Edited   ? u"EDITED"_s
                   : m.displayStatus == DisplayStatus::Recalled ? u"RECALLED"_s
                                                                : u"?"_s)
                + u' ' + QString::number(m.currentVersion.value_or(-1)) + u' '
                + (m.reactionVersion ? QString::number(*m.reactionVersion) : u"-"_s);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Here a is closed and b is open. Only the closed one needs a pull to catch up.
TEST_F(MessagingLifecycleTest, AnEventForAClosedConversationWarmsItAndAnOpenOneIsLeftAlone) {
    const QString closed = groupIdOf(u"a"_s);
    const QString open = groupIdOf(u"b"_s);
    h.cache.setOpen(open, true);
    QStringList fetched;
    // Answers message pages as the service would: everything after afterSeq up to 12, with nothing
    // more to follow. Each request is noted so that the exact query can be checked.
    h.otherRoutes = [&](const TransportRequest &request) {
        const QUrl url(request.url);
        if (!url.path().endsWith(u"/messages"_s))
            return failData(404, 404); // who we are there: not under test
        fetched << url.path() + u"?"_s + url.query();
        const qint64 after = QUrlQuery(url).queryItemValue(u"afterSeq"_s).toLongLong();
        QJsonArray items;
        for (qint64 seq = after + 1; seq <= 12; ++seq)
            items.append(textRecord(closed, seq, kNow + seq));
        return okData(QJsonObject{{u"items"_s, items}, {u"hasMore"_s, false}});
    };
    lifecycle->handleOutboxEvent(accepted(open, 10));
    // Checked before the second event, so an id found here could only be that of the open
    // conversation.
    EXPECT_TRUE(h.warmer->warmSet().isEmpty());
    lifecycle->handleOutboxEvent(accepted(closed, 12));
    // The event triggers the warm route, which pulls the closed one forward.
    ASSERT_TRUE(waitUntil([&] { return fetched.size() == 1; }));
    // The request has been seen, but its answer may not be merged yet.
    drainEvents();
    // The pull starts at 0 and not at the 12 that just arrived, because messages 1 to 11 would
    // otherwise stay missing.
    EXPECT_EQ(fetched[0], u"/api/im/conversations/"_s + closed + u"/messages?afterSeq=0&limit=100"_s);
    EXPECT_EQ(h.cache.syncedSeq(closed), 12);
    // Message 12 comes both with the event and with the page, and must be held once.
    EXPECT_EQ(h.cache.records(closed).size(), 12);
    // A conversation that was warmed successfully leaves the set.
    EXPECT_TRUE(h.warmer->warmSet().isEmpty());
}

// Three cached conversations meet three outcomes in one warm run: a server error, a refusal, and a
// history too long to catch up with.
TEST_F(MessagingLifecycleTest, WarmingKeepsFailedIdsEvictsForbiddenOnesAndMarksLongGapsCold) {
    const QString failing = u"x1"_s, forbidden = u"x2"_s, far = u"x3"_s;
    for (const QString &id : {failing, forbidden, far})
        h.cache.mergeRecord(readImMessage(textRecord(id, 500, kNow)));
    h.otherRoutes = [&](const TransportRequest &request) {
        const QUrl url(request.url);
        if (url.path().contains(failing))
            return failData(503, 503);
        if (url.path().contains(forbidden))
            return failData(403, 403);
        const qint64 after = QUrlQuery(url).queryItemValue(u"afterSeq"_s).toLongLong();
        QJsonArray items;
        // Always a full page of 100 that promises more, so the pull for this conversation can end
        // only by the warmer's own limit.
        for (qint64 seq = after + 1; seq <= after + 100; ++seq)
            items.append(textRecord(far, seq, kNow));
        return okData(QJsonObject{{u"items"_s, items}, {u"hasMore"_s, true}});
    };
    // One failed conversation makes the whole run report false. Only that one stays in the set for
    // another try; the forbidden one is dropped from the cache instead.
    EXPECT_FALSE(await(h.warmer->warm(true)));
    EXPECT_EQ(h.warmer->warmSet(), QSet<QString>{failing});
    EXPECT_FALSE(h.cache.isCached(forbidden));
    EXPECT_TRUE(h.cache.needsColdPull(far));
    // The first page starts after 400, which is 100 below the seeded message 500. Five pages of
    // 100 then reach 900, where the pull stops and a cold pull is left to do the rest.
    EXPECT_EQ(h.cache.syncedSeq(far), 400 + 5 * 100);
}

// A message this account sent from another device arrives like anyone's; its
// sender is what tells it apart, whether our participant is known already or
// has to be asked for.
TEST_F(MessagingLifecycleTest, OwnMessagesFromAnotherDeviceDoNotCountUnread) {
    ASSERT_TRUE(waitUntil([&] { return h.list->entries().size() == 2; }));
    const QString conversation = groupIdOf(u"a"_s);
    // Only the participant lookup succeeds. Other requests get 503, so no message page can
    // interfere with the unread count.
    h.otherRoutes = [](const TransportRequest &request) {
        if (QUrl(request.url).path().endsWith(u"/participants"_s))
            return okData(QJsonObject{{u"myParticipantId"_s, u"p-me"_s}, {u"participants"_s, QJsonArray()}});
        return failData(503, 503);
    };
    struct Case {
        const char *name;
        bool participantKnown;
        QString sender;
        qint64 unreadAfter;
    };
    const Case cases[] = {
        {"own, participant known", true, u"p-me"_s, 0},
        {"own, participant asked for", false, u"p-me"_s, 0},
        {"a partner's, participant known", true, u"p-ben"_s, 1},
        {"a partner's, participant asked for", false, u"p-ben"_s, 1},
    };
    // Grows across rows and starts above a's last sequence 4, so each message is new to the list.
    qint64 seq = 10;
    for (const Case &c : cases) {
        // Drops the participant learned in the row before. Without this the "asked for" rows would
        // find p-me already cached.
        h.cache.clearAll();
        if (c.participantKnown)
            h.cache.seedParticipants(conversation, u"p-me"_s, {});
        // Brings the count back to 0, so a 1 afterwards comes from this row's message alone.
        h.list->optimisticMarkRead(conversation);
        ++seq;
        QJsonObject record = textRecord(conversation, seq, kNow + seq);
        record.insert(u"senderParticipantId"_s, c.sender);
        lifecycle->handleOutboxEvent(outbox(u"MESSAGE_ACCEPTED"_s, conversation, {{u"message"_s, record}}));
        // When the participant has to be asked for, the row moves only after the answer, so the
        // test waits for the new sequence before it reads the count.
        ASSERT_TRUE(waitUntil([&] { return h.list->entries().first().group.lastMessageSeq == seq; })) << c.name;
        EXPECT_EQ(h.list->entries().first().group.unreadCount, c.unreadAfter) << c.name;
        // Holds in the rows that were not seeded too, which shows that the answer was kept in the
        // cache.
        EXPECT_EQ(h.cache.myParticipantId(conversation), u"p-me"_s) << c.name;
    }
}

// Nothing of one account's conversations may reach the next account's
// requests: the cache, its participants and the warm set start empty.
TEST_F(MessagingLifecycleTest, AnAccountChangeLeavesNoCachedConversationOrWarmSet) {
    // The first round goes from u1 straight to u2, the second from u2 through a sign-out to u3.
    // Both ways must clear the same state.
    for (const bool signOutFirst : {false, true}) {
        const QString previous = u"old-"_s + QString::number(signOutFirst);
        h.cache.mergeRecord(readImMessage(textRecord(previous, 3, kNow)));
        h.cache.seedParticipants(previous, u"p-old"_s, {});
        h.warmer->addToWarmSet(previous);
        if (signOutFirst)
            await(auth.controller->signOut());
        const QString next = signOutFirst ? u"u3"_s : u"u2"_s;
        // Captures the account by value, because the handler stays installed after this round's
        // variables are gone. Only the sign-in is answered; the rest fails, so nothing new fills
        // the cache.
        auth.transport.respond = [next](const TransportRequest &request) {
            if (pathOf(request) == u"/api/auth/verify-otp"_s)
                return okWith(loginData(tokenFor(next), u"r"_s));
            return failData(503, 503);
        };
        h.userNo = next;
        await(auth.controller->verifyOtp({u"5551234"_s, u"000000"_s, QString()}));
        drainEvents();
        EXPECT_FALSE(h.cache.isCached(previous)) << signOutFirst;
        EXPECT_FALSE(h.cache.myParticipantId(previous)) << signOutFirst;
        EXPECT_TRUE(h.warmer->warmSet().isEmpty()) << signOutFirst;
    }
}

// Sign-out must undo both halves of what sign-in started, the connection and the loaded list. The
// groups are expected to be unset, not merely empty.
TEST_F(MessagingLifecycleTest, SignOutClosesTheLineAndEmptiesTheList) {
    ASSERT_TRUE(waitUntil([&] { return h.list->entries().size() == 2; }));
    await(auth.controller->signOut());
    EXPECT_EQ(realtime->getStatus(), RealtimeStatus::Closed);
    EXPECT_TRUE(h.list->entries().isEmpty());
    EXPECT_FALSE(h.groups->groups());
}

} // namespace
