// The list's actions besides reading: hiding the private AI chat with
// "Undo", conversation search, the group mute switch and the account's
// notification preferences.
#include "core/inbox/conversation_search.h"
#include "core/async/lifetime.h"
#include "core/errors/error.h"
#include "core/inbox/direct_ai_hiding.h"
#include "core/inbox/mark_all_read.h"
#include "core/inbox/notification_preferences.h"
#include "core/inbox/notification_switch.h"

#include "inbox_test_support.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// The base for message times in milliseconds; island b gets a last message 1'000 ms before island
// a's.
constexpr qint64 kNow = 1'700'000'000'000;

// Drops the query, so an answer can be looked up whatever parameters the request carries.
QString pathOf(const TransportRequest &request) {
    return QUrl(request.url).path();
}

// A request without a body reads as an empty object, so a comparison fails with a readable
// difference.
QJsonObject bodyOf(const TransportRequest &request) {
    return QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
}

// True when `task` ended with AbortError.
template<typename T>
QCoro::Task<bool> endsAborted(QCoro::Task<T> task) {
    // Only AbortError counts. Another exception passes on through the returned task to whoever
    // awaits it, and is not mistaken for a normal end.
    try {
        co_await std::move(task);
    } catch (const AbortError &) {
        co_return true;
    }
    co_return false;
}

class InboxActionsTest : public ::testing::Test {
protected:
    InboxHarness h;
    // Looked up when a request arrives, so a test can change an answer between two calls. A path
    // with no entry is answered with a 500 failure.
    QHash<QString, TransportResponse> answers; // path -> answer

    void SetUp() override {
        // Island a carries a private AI chat with 2 unread messages, which the hiding tests take
        // away and bring back. Island b is given none.
        h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow, .directAiUnread = 2, .directAiLastMs = kNow}),
                   islandCard({.spaceNo = u"b"_s, .lastMessageMs = kNow - 1'000})};
        h.otherRoutes = [this](const TransportRequest &request) {
            return answers.value(pathOf(request), failData(500, 500));
        };
        // The list is loaded before the test body runs, so actions start from known rows and
        // request counts can be compared from there.
        await(h.list->load());
        ASSERT_EQ(h.list->entries().size(), 2);
    }

    // The reference points into the list's own entries, so tests look the island up again after a
    // change instead of keeping it.
    const GroupSummary &island(const QString &spaceNo) {
        for (const InboxEntry &entry : h.list->entries()) {
            if (entry.group.spaceNo == spaceNo)
                return entry.group;
        }
        // There is no entry to refer to here; throwing ends the test at the lookup.
        throw std::runtime_error("no such island");
    }
    static TransportResponse settingsAnswer(const QString &id, const QString &level, qint64 version) {
        return okData(QJsonObject{{u"conversationId"_s, id},
                                  {u"notificationSettings"_s, QJsonObject{{u"level"_s, level},
                                                                          {u"version"_s, version},
                                                                          {u"canUpdate"_s, true}}}});
    }
};

// The steps build on each other: a hide that succeeds, an undo that fails, an undo that works,
// then a hide that fails. The cards and answers left by one step are the start of the next.
TEST_F(InboxActionsTest, HidingTakesTheChatOffAtOnceAndUndoOrAFailureSyncsTheListBack) {
    DirectAiHiding hiding(h.api->hiding, *h.list, *h.groups);
    const QString dm = dmIdOf(u"a"_s);
    const QString hidePath = u"/api/im/conversations/"_s + dm + u"/hide"_s;
    const QString unhidePath = u"/api/im/conversations/"_s + dm + u"/unhide"_s;

    answers.insert(hidePath, okData(QJsonValue::Null));
    h.cards[0] = islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow}); // the service no longer lists it
    // Counted before the hide, because a successful one must change the list locally without
    // asking for it again.
    int syncs = h.sentTo(u"/api/spaces"_s);
    EXPECT_EQ(await(hiding.hide(u"a"_s, dm)), HideOutcome::Hidden);
    EXPECT_FALSE(island(u"a"_s).directAi);
    // The chat's 2 unread messages leave the badge together with the chat.
    EXPECT_EQ(h.list->totalUnread(), 0);
    // Hiding takes away the row's chat but not the knowledge of which island it belongs to.
    EXPECT_EQ(h.groups->ownership().value(dm), u"a"_s);
    EXPECT_EQ(h.sentTo(u"/api/spaces"_s), syncs);

    // Undo: told to the service, then the list follows it, even on failure.
    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored);
        if (restored) {
            answers.insert(unhidePath, okData(QJsonValue::Null));
            h.cards[0] = islandCard(
                {.spaceNo = u"a"_s, .lastMessageMs = kNow, .directAiUnread = 2, .directAiLastMs = kNow});
        }
        syncs = h.sentTo(u"/api/spaces"_s);
        EXPECT_EQ(await(hiding.undo(dm)), restored ? UnhideOutcome::Restored : UnhideOutcome::Failed);
        EXPECT_EQ(h.sentTo(u"/api/spaces"_s), syncs + 1);
        EXPECT_EQ(island(u"a"_s).directAi.has_value(), restored);
    }

    // A refused hide brings the chat back from the service's list.
    answers.remove(hidePath);
    EXPECT_EQ(await(hiding.hide(u"a"_s, dm)), HideOutcome::Failed);
    EXPECT_TRUE(island(u"a"_s).directAi);
}

// The owner goes while the service call is open (the fake holds it), then
// the answer comes: the call was stopped, and nothing of the owner is
// touched (no list sync, no further request).
TEST_F(InboxActionsTest, HidingDestroyedWhileTheServiceCallIsOpenStopsIt) {
    const QString dm = dmIdOf(u"a"_s);
    struct Case {
        const char *name;
        // Each case starts its own call and wraps it in endsAborted, so the loop can treat hide
        // and undo alike although their outcomes have different types.
        std::function<QCoro::Task<bool>(DirectAiHiding &)> start;
        TransportResponse answer; // the late answer; one that would lead to a sync
    };
    const Case cases[] = {
        {"hide", [dm](DirectAiHiding &hiding) { return endsAborted(hiding.hide(u"a"_s, dm)); }, failData(500, 500)},
        {"undo", [dm](DirectAiHiding &hiding) { return endsAborted(hiding.undo(dm)); }, okData(QJsonValue::Null)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that the test can destroy it in the middle of the call.
        auto hiding = std::make_unique<DirectAiHiding>(h.api->hiding, *h.list, *h.groups);
        const auto respond = std::exchange(h.transport.respond, nullptr); // requests wait for the test
        auto running = c.start(*hiding);
        ASSERT_EQ(h.transport.pending.size(), 1);
        // Taken out of the queue, which leaves it empty for the next case's size check, and kept
        // so the reply can still be given after the owner is gone.
        const auto call = h.transport.pending.takeFirst();
        // Noted before the owner goes; a list sync or any other request sent later would raise the
        // number.
        const qsizetype sent = h.transport.sent.size();
        hiding.reset();
        // The abort must come from the destruction itself, so it is checked before the late answer
        // is given.
        EXPECT_TRUE(call->request.signal.aborted());
        call->reply.resolve(c.answer);
        EXPECT_TRUE(await(std::move(running)));
        EXPECT_EQ(h.transport.sent.size(), sent);
        h.transport.respond = respond;
    }
}

// Mark-all-read's owner and the API go while a conversation's participants
// are asked for: no conversation is marked after, and the late answer
// reaches nothing that is gone.
TEST_F(InboxActionsTest, MarkAllReadStopsWhenItsOwnerGoes) {
    // A usable answer: it names the own participant, so marking could go on from here if the abort
    // did not stop it.
    answers.insert(u"/api/im/conversations/"_s + dmIdOf(u"a"_s) + u"/participants"_s,
                   okData(QJsonObject{{u"myParticipantId"_s, u"me"_s}, {u"participants"_s, QJsonArray()}}));
    auto owner = std::make_unique<Lifetime>();
    const auto respond = std::exchange(h.transport.respond, nullptr);
    auto marking = endsAborted(markAllConversationsRead(*h.api, *h.list, owner->signal()));
    // One request is open, so the participants of a single conversation are being asked for when
    // the owner goes.
    ASSERT_EQ(h.transport.pending.size(), 1);
    const auto call = h.transport.pending.takeFirst();
    const qsizetype sent = h.transport.sent.size();
    // The signal is aborted first. The warmer then goes before the API, since a warmer is built on
    // the API's messages part.
    owner.reset();
    h.warmer.reset();
    h.api.reset();
    // The saved responder builds the answer now, when owner, warmer and API no longer exist. The
    // task must end with AbortError and send nothing more.
    call->reply.resolve(respond(call->request));
    EXPECT_TRUE(await(std::move(marking)));
    EXPECT_EQ(h.transport.sent.size(), sent);
    h.transport.respond = respond;
}

TEST(ConversationSearchTest, EveryTermMustMatchAndResultsComeInTheirOrder) {
    // The name serves as the participant id too, so the search results can be read off directly.
    const auto member = [](const QString &name) {
        ImParticipantItem item;
        item.participantId = name;
        item.participantType = u"USER"_s;
        item.displayName = name;
        return item;
    };
    GroupSummary beach;
    beach.spaceNo = u"1"_s;
    beach.conversationId = u"g1"_s;
    beach.displayName = u"Beach Crew"_s;
    beach.members = {member(u"Ava"_s), member(u"Ben"_s)};
    beach.directAi = DirectAiSummary{.conversationId = u"d1"_s};
    // Copied from beach, so books and old also carry the AI chat d1. The expected routes show that
    // chat under the same path whichever island matched.
    GroupSummary books = beach;
    books.spaceNo = u"2"_s;
    books.conversationId = u"g2"_s;
    books.displayName = u"Book club"_s;
    // The theme is searched as well: "summer" occurs in no name here, yet it finds this island.
    books.collaborationGroup = QJsonObject{{u"theme"_s, u"Summer reading"_s}};
    books.members = {member(u"Ava"_s), member(u"Chen"_s)};
    GroupSummary old = beach;
    old.spaceNo = u"3"_s;
    old.conversationId = u"g3"_s;
    old.displayName = u"Old beach"_s;
    // An archived island is reached through its archive route, and its copied AI chat adds no
    // second d1 to the results.
    old.archived = true;
    const QList<GroupSummary> islands{beach, books, old};
    const QList<WaitingGroupCandidate> waiting{{u"w1"_s, u"Beach volley"_s, u"Sundays"_s, {u"Dana"_s}}};

    const auto routes = [&](const QString &query) {
        QStringList out;
        for (const auto &result : searchConversations(islands, waiting, query))
            out << result.route;
        return out;
    };
    // Case and outer spaces do not matter. The order is groups, AI chats, archived islands, then
    // waiting groups.
    EXPECT_EQ(routes(u"  BEACH "_s),
              (QStringList{u"/chat/group/g1"_s, u"/chat/dm/d1"_s, u"archive/3"_s, u"groups/create"_s}));
    EXPECT_EQ(routes(u"ava summer"_s), (QStringList{u"/chat/group/g2"_s, u"/chat/dm/d1"_s}));
    // The terms must match within one candidate. Ava is in the islands and Dana in the waiting
    // group, so together they find nothing.
    EXPECT_EQ(routes(u"ava dana"_s), QStringList());
    EXPECT_EQ(routes(u"dana"_s), QStringList{u"groups/create"_s});
    // A blank query has no terms and gives no results, rather than matching everything.
    EXPECT_EQ(routes(u"   "_s), QStringList());

    // Found through a member's name, the island gives two results: the group with its members as
    // subtitle, and the AI chat under the island's name.
    const auto results = searchConversations(islands, waiting, u"chen"_s);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].kind, SearchResultKind::Group);
    EXPECT_EQ(results[0].subtitle, u"Ava、Chen"_s);
    EXPECT_EQ(results[1].kind, SearchResultKind::Dm);
    EXPECT_EQ(results[1].title, u"Book club"_s);
}

TEST_F(InboxActionsTest, SearchCandidatesComeFromAFreshListWithHiddenChatsOrTheShownOne) {
    // The flags are checked inside the responder, so they are tested on the request as it is sent.
    h.transport.respond = [this](const TransportRequest &request) {
        const QUrlQuery query(QUrl(request.url));
        EXPECT_EQ(query.queryItemValue(u"includeArchived"_s), u"true"_s);
        EXPECT_EQ(query.queryItemValue(u"includeHiddenDirectAi"_s), u"true"_s);
        return okData(QJsonArray{islandCard({.spaceNo = u"z"_s})});
    };
    const auto fresh = await(loadSearchCandidates(*h.http, h.list->groups()));
    // Just z comes back, without a and b: a fresh list replaces the shown one and is not merged
    // into it.
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh[0].spaceNo, u"z"_s);
    // When the request fails, the search falls back to the two islands passed in.
    h.transport.respond = [](const TransportRequest &) { return failData(503, 503); };
    EXPECT_EQ(await(loadSearchCandidates(*h.http, h.list->groups())).size(), 2);
}

TEST_F(InboxActionsTest, TheMuteSwitchSavesAgainstTheVersionAndSaysWhenItCannotBeSure) {
    const QString id = groupIdOf(u"b"_s);
    const QString path = u"/api/im/conversations/"_s + id + u"/notification-settings"_s;
    NotificationSwitch toggle(h.api->conversations, *h.list, [this] { return h.userNo; }, id, island(u"b"_s).notificationSettings);
    ASSERT_TRUE(toggle.usable());
    // What a read of the settings returns. While it is empty the read fails with 503, which is how
    // a test step makes the outcome unknown.
    std::optional<TransportResponse> reread;
    h.otherRoutes = [&](const TransportRequest &request) {
        // Saving and reading use the same path, so the method tells them apart, and the save's
        // answer is stored under "PUT" instead of a path.
        if (request.method == HttpMethod::Put) {
            // Holds for all three saves: the first two are refused, so version 1 is still the
            // known one when the third is sent.
            EXPECT_EQ(bodyOf(request), (QJsonObject{{u"level"_s, u"NONE"_s}, {u"expectedVersion"_s, 1}}));
            return answers.value(u"PUT"_s, failData(409, 409));
        }
        return reread.value_or(failData(503, 503));
    };

    // Refused, and the re-read shows the service still notifies.
    reread = settingsAnswer(id, u"ALL"_s, 1);
    await(toggle.setMuted(true));
    EXPECT_EQ(toggle.state(), NotificationSwitch::State::Idle);
    EXPECT_EQ(toggle.note(), NotificationSwitch::Note::NotSaved);
    EXPECT_FALSE(toggle.muted());

    // Refused, and the re-read fails too: uncertain until checked again.
    reread.reset();
    await(toggle.setMuted(true));
    EXPECT_EQ(toggle.state(), NotificationSwitch::State::Uncertain);
    reread = settingsAnswer(id, u"ALL"_s, 1);
    // Confirming reads the settings without saving again. With a clear answer the uncertainty
    // ends, and no note remains.
    await(toggle.confirm());
    EXPECT_EQ(toggle.state(), NotificationSwitch::State::Idle);
    EXPECT_EQ(toggle.note(), NotificationSwitch::Note::None);

    // Saved: both stores take the answer.
    answers.insert(u"PUT"_s, settingsAnswer(id, u"NONE"_s, 2));
    await(toggle.setMuted(true));
    EXPECT_TRUE(toggle.muted());
    // The list and the group store are separate holders of these settings, and both must move to
    // version 2 or a later save would be sent with an old version.
    EXPECT_EQ(island(u"b"_s).notificationSettings->version, 2);
    EXPECT_EQ(h.groups->notificationSettingsOf(id)->version, 2);
    // Two refused saves with a re-read each make 4, the confirm is the 5th request and the
    // accepted save the 6th, which needs no re-read.
    EXPECT_EQ(h.sentTo(path), 6);
}

TEST_F(InboxActionsTest, TheMuteSwitchExplainsSettingsItCannotChangeAndDropsAnswersForAnotherUser) {
    const QString id = groupIdOf(u"b"_s);
    const struct {
        QString level;
        bool canUpdate;
        NotificationSwitch::Note note;
    } cases[] = {{u"ALL"_s, true, NotificationSwitch::Note::None},
                 {u"MENTIONS"_s, true, NotificationSwitch::Note::NewerSetting},
                 {u"NONE"_s, false, NotificationSwitch::Note::NotUpdatable}};
    // A level other than ALL or NONE, or settings that may not be updated, make the switch
    // unusable, and the note gives the reason.
    for (const auto &c : cases) {
        NotificationSwitch toggle(h.api->conversations, *h.list, [this] { return h.userNo; }, id,
                                  ConversationNotificationSettings{.level = c.level, .version = 1, .canUpdate = c.canUpdate});
        EXPECT_EQ(toggle.note(), c.note) << qPrintable(c.level);
        EXPECT_EQ(toggle.usable(), c.note == NotificationSwitch::Note::None);
    }

    // The user is passed as a function, so the switch can compare the user at sending with the one
    // at the answer.
    NotificationSwitch toggle(h.api->conversations, *h.list, [this] { return h.userNo; }, id, island(u"b"_s).notificationSettings);
    h.otherRoutes = [&](const TransportRequest &) {
        h.userNo = u"u2"_s; // the account changes while the answer travels
        return settingsAnswer(id, u"NONE"_s, 2);
    };
    await(toggle.setMuted(true));
    EXPECT_FALSE(toggle.muted());
    // The answer held version 2, but it belonged to the previous user, so neither the switch nor
    // the store takes it.
    EXPECT_EQ(h.groups->notificationSettingsOf(id)->version, 1);
}

class NotificationPreferencesTest : public ::testing::Test {
protected:
    InboxHarness h;
    // Read by the store through a function, so a test can flip it after the store was made. It is
    // declared before the store, like the harness the store is built from.
    bool permissionOff = false;
    NotificationPreferencesStore store{*h.http, h.clock, [this] { return permissionOff; }};

    // Leaves out the other keys on purpose, so that loading has to fill them with defaults.
    static QJsonObject stored(bool imMessage) {
        return {{u"imMessageEnabled"_s, imMessage}, {u"friendEnabled"_s, true}};
    }
};

// One store goes through the whole sequence, so values and notices from one step are still there
// when the next begins.
TEST_F(NotificationPreferencesTest, AChangeShowsAtOnceSendsOnlyItsKeyAndComesBackOnFailure) {
    h.otherRoutes = [](const TransportRequest &) { return failData(503, 503); };
    await(store.load());
    EXPECT_TRUE(store.loadFailed());
    h.otherRoutes = [](const TransportRequest &) { return okData(stored(true)); };
    await(store.load());
    ASSERT_TRUE(store.preferences());
    EXPECT_EQ(*store.preferences(), NotificationPreferences{}); // defaults for the optional keys

    // A slow answer: shown at once, switches disabled after 250 ms, one change at a time.
    h.transport.respond = nullptr;
    auto change = store.set(NotificationPreference::ImMessage, false);
    EXPECT_FALSE(store.preferences()->imMessageEnabled);
    // One millisecond short of the limit the switches still work; the next one reaches it and
    // disables them.
    h.clock.advance(NotificationPreferencesStore::kDisableAfterMs - 1);
    EXPECT_FALSE(store.switchesDisabled());
    h.clock.advance(1);
    EXPECT_TRUE(store.switchesDisabled());
    // Made while the first change is open, so it is dropped: one request is pending, and
    // friendEnabled is still true at the end.
    auto ignored = store.set(NotificationPreference::Friend, false);
    ASSERT_TRUE(waitUntil([&] { return h.transport.pending.size() == 1; }));
    const auto pending = h.transport.pending.first();
    EXPECT_EQ(pending->request.method, HttpMethod::Put);
    EXPECT_EQ(bodyOf(pending->request), (QJsonObject{{u"imMessageEnabled"_s, false}}));
    pending->reply.resolve(okData(stored(false)));
    await(std::move(change));
    // The dropped change still returned a task, which has to finish before the test goes on.
    await(std::move(ignored));
    EXPECT_FALSE(store.switchesDisabled());
    EXPECT_TRUE(store.preferences()->friendEnabled);
    EXPECT_EQ(store.notice(), NotificationPreferencesStore::Notice::None);

    // Turned on while the system permission is off: saved, with a hint.
    permissionOff = true;
    h.transport.respond = [](const TransportRequest &) { return okData(stored(true)); };
    await(store.set(NotificationPreference::ImMessage, true));
    // The change counts as saved here; the notice adds that the system setting still blocks
    // notifications.
    EXPECT_EQ(store.notice(), NotificationPreferencesStore::Notice::SavedNeedsSystemPermission);

    // Refused: the previous values come back.
    h.transport.respond = [](const TransportRequest &) { return failData(500, 500); };
    // Dock was not in the stored answer, so the value that returns after the failure is the
    // default, true.
    await(store.set(NotificationPreference::Dock, false));
    EXPECT_TRUE(store.preferences()->dockEnabled);
    EXPECT_EQ(store.notice(), NotificationPreferencesStore::Notice::SaveFailed);

    // Another account: nothing of this one's stays to be shown.
    store.clear();
    EXPECT_FALSE(store.preferences());
    EXPECT_EQ(store.notice(), NotificationPreferencesStore::Notice::None);
}

} // namespace
