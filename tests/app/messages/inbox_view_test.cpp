// The Messages tab's view-model over the real inbox stores on a fake service.
#include "app/i18n/locale_store.h"
#include "app/features/inbox/inbox_view.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/root/window_activity.h"
#include "core/inbox/inbox_list_model.h"
#include "core/inbox/mark_all_read.h"
#include "core/inbox/inbox_test_support.h"
#include "core/messages/message_schema.h"
#include "core/pins/island_pins_api.h"
#include "core/pins/pinned_islands_store.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;
using plix::app::InboxView;

namespace {

// Drives the inbox view through activation, menus, mute, hide, undo and read marks, and checks
// three things: what the view shows, what the list model reports and what was sent. Requests leave
// through a scripted transport whose handler records each one it serves, and a read mark changes
// the service-side cards, so a later sync shows whether the service really heard of it. Most tests
// begin by activating the view and waiting for Ready. Anything asynchronous is awaited, polled
// for, or drained when the point is that nothing happens.
constexpr qint64 kNow = 1'700'000'000'000;

// Members are destroyed in reverse order, so the view goes first, while the stores, hosts and
// clock it points to are still alive. New members that the view uses belong above it, and the
// harness stays on top because the pins, the model and the toasts are built from it.
class InboxViewTest : public ::testing::Test {
protected:
    InboxHarness h;
    std::unique_ptr<IslandPinsApi> pinsApi = createIslandPinsApi(*h.http);
    // Signed in as a fixed user on a fixed origin. The store keeps a reference to the API object,
    // which is why that is declared one line earlier.
    PinnedIslandsStore pins{*pinsApi, h.storage, [] { return PinsContext{u"https://api.test"_s, u"u1"_s}; }};
    // Translation hands the key back, so this model's texts do not depend on a locale table.
    InboxListModel model{*h.list, h.clock, {.translate = [](QStringView key) { return key.toString(); }}};
    app::LocaleStore locale;
    app::ToastHost toasts{h.clock};
    app::AlertHost alerts;
    app::WindowActivity activity;
    QStringList opened;
    QList<QJsonObject> bodies; // request bodies by path, in order
    std::unique_ptr<InboxView> view;

    void SetUp() override {
        // Only the toast text that a test compares needs a real entry.
        locale.addTable(u"en-US"_s, {{u"inbox.allMarkedRead"_s, u"Everything marked as read"_s}});
        h.list->setObserver(&model);
        h.otherRoutes = [this](const TransportRequest &request) {
            // The path without its host or query, so that routes can be matched by their ending
            // and tests can compare whole paths.
            const QString path = QUrl(request.url).path();
            bodies << QJsonObject{{u"path"_s, path}, {u"body"_s, QJsonDocument::fromJson(request.body.value_or(QByteArray())).object()}};
            if (path.endsWith(u"/notification-settings"_s)) {
                const QJsonObject body = QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
                // Section 4 of "/api/im/conversations/g-a/notification-settings" is "g-a", since
                // section 0 is the empty text before the first slash. The answer echoes the level
                // asked for and raises the version by one: an expected version of 1 comes back as
                // 2.
                return okData(QJsonObject{{u"conversationId"_s, path.section(u'/', 4, 4)},
                                          {u"notificationSettings"_s,
                                           QJsonObject{{u"level"_s, body.value("level"_L1)},
                                                       {u"version"_s, body.value("expectedVersion"_L1).toInt() + 1},
                                                       {u"canUpdate"_s, true}}}});
            }
            // The participant id given here is the one a read mark must carry, which the mark-read
            // test checks.
            if (path.endsWith(u"/participants"_s))
                return okData(QJsonObject{{u"myParticipantId"_s, u"me"_s}, {u"participants"_s, QJsonArray()}});
            // Changes the cards before the answer goes out, so a sync that follows the read mark
            // already gets the zero count.
            if (path.endsWith(u"/read"_s))
                markReadOnService(path.section(u'/', 4, 4));
            if (path.endsWith(u"/read"_s) || path.endsWith(u"/hide"_s) || path.endsWith(u"/unhide"_s))
                return okData(QJsonValue());
            return failData(404, 404); // no pins endpoint: pins stay on this device
        };
        // Newest message first gives the order a, b, c. Island a counts 2, b has a muted group
        // with 4 unread and a private chat with 1, and c has a private chat with nothing unread.
        // The badge total is therefore 2 + 1 = 3.
        h.cards = {islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow - 1'000, .unread = 2}),
                   islandCard({.spaceNo = u"b"_s, .lastMessageMs = kNow - 2'000, .unread = 4, .level = u"NONE"_s,
                               .directAiUnread = 1}),
                   islandCard({.spaceNo = u"c"_s, .lastMessageMs = kNow - 3'000, .directAiUnread = 0})};
        view = std::make_unique<InboxView>(app::InboxViewDeps{.list = h.list.get(),
                                                              .model = &model,
                                                              .groups = h.groups.get(),
                                                              .api = h.api.get(),
                                                              .pins = &pins,
                                                              .navigate = [this](const QString &p) { opened << p; },
                                                              .toasts = &toasts,
                                                              .alerts = &alerts,
                                                              .locale = &locale,
                                                              .clock = &h.clock,
                                                              .activity = &activity});
    }
    // The model is destroyed before the harness that owns the list, so the list must let go of it
    // here or it would keep a dangling observer.
    void TearDown() override { h.list->setObserver(nullptr); }

    // The service's side of a read mark: the conversation's count goes to 0.
    void markReadOnService(const QString &conversationId) {
        // Looks at both the group and the private chat of every card, because either id may be
        // marked. QJson values are copies: the changed conversation goes back into its card and
        // the card back into the array, or the edit would be lost.
        for (qsizetype i = 0; i < h.cards.size(); ++i) {
            QJsonObject card = h.cards[i].toObject();
            for (const auto key : {"group"_L1, "directAi"_L1}) {
                QJsonObject conversation = card.value(key).toObject();
                if (conversation.value("conversationId"_L1).toString() == conversationId) {
                    conversation.insert(u"unreadCount"_s, 0);
                    card.insert(key, conversation);
                }
            }
            h.cards[i] = card;
        }
    }

    void showTab() {
        view->activate();
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(waitUntil([&] { return view->state() == InboxView::State::Ready; }));
    }
    // As the composition root wires them: the list asks the pins store.
    void followPins() {
        // The pins are copied before the reorder so that the list sorts by the new set. The store
        // is both sender and context, so the connection ends with it.
        QObject::connect(&pins, &PinnedIslandsStore::pinnedChanged, &pins, [this] {
            h.pinned = pins.state().pinned;
            h.list->reorder();
        });
    }
    // Chooses the island's menu entry as the menu does: by what it was offered.
    static void choose(InboxView &view, const QVariantMap &entry) {
        view.runMenuAction(entry.value(u"conversationId"_s).toString(), entry.value(u"action"_s).toString());
    }
    // Returns a disabled entry as well, so a test that cares must look at "enabled". When the
    // action is not in the menu the map is empty, and choosing it passes an empty id and action.
    static QVariantMap offered(const InboxView &view, const QString &conversationId, const QString &action) {
        for (const QVariant &entry : view.menuFor(conversationId)) {
            if (entry.toMap().value(u"action"_s) == action)
                return entry.toMap();
        }
        return {};
    }
};

TEST_F(InboxViewTest, StatesFollowTheListAndThePinsAndRetryRecovers) {
    EXPECT_EQ(view->state(), InboxView::State::Loading);
    const QJsonArray cards = h.cards;
    h.cards = {};
    // Every request fails, whatever its path, which takes the view from Loading to Error.
    h.transport.respond = [](const TransportRequest &) { return failData(500, 500); };
    view->activate();
    ASSERT_TRUE(waitUntil([&] { return view->state() == InboxView::State::Error; }));

    h.transport.respond = [this](const TransportRequest &request) {
        // Only the island list answers, and it is empty. The pins request still gets a 404, yet
        // the pins must end up hydrated, or the view could not settle on Empty.
        return QUrl(request.url).path() == u"/api/spaces"_s ? okData(h.cards) : failData(404, 404);
    };
    view->retry();
    ASSERT_TRUE(waitUntil([&] { return view->state() == InboxView::State::Empty; }));
    EXPECT_TRUE(pins.isHydrated());
}

TEST_F(InboxViewTest, NextUnreadSkipsMutedDotsWrapsAndOpensByPath) {
    showTab();
    ASSERT_EQ(h.order(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(view->badgeLabel(), u"3"_s); // a's 2 and b's private 1; b's muted group counts 0
    // From: expected next row.
    const std::pair<int, int> table[] = {{-1, 0}, {0, 1}, {1, 0}, {2, 0}};
    // Rows 0 and 1 hold something that counts, row 2 does not. From row 1 the search passes row 2
    // and wraps to 0; -1 stands for no current row, so it starts at the top.
    for (const auto &[from, next] : table)
        EXPECT_EQ(view->nextUnreadRow(from), next) << "from " << from;

    // Opens b's private chat and a's group, the two conversations that make up the badge of 3.
    // What is left is b's muted 4, which neither the search nor the badge counts.
    view->open(dmIdOf(u"b"_s));
    view->open(groupIdOf(u"a"_s));
    EXPECT_EQ(opened, (QStringList{u"/chat/dm/d-b"_s, u"/chat/group/g-a"_s}));
    EXPECT_EQ(view->nextUnreadRow(0), -1); // both read now; b's muted group is only a dot
    EXPECT_EQ(view->badgeLabel(), u""_s);
}

// A count zeroed only on this device comes back with the next sync; the
// service must hear of the read, but only while the user can see the chat.
TEST_F(InboxViewTest, OpeningMarksReadOnTheServiceWhileTheWindowShows) {
    // Gives a's group a last sequence of 7, the value the read mark is expected to carry.
    h.cards[0] = islandCard({.spaceNo = u"a"_s, .lastMessageMs = kNow - 1'000, .unread = 2, .lastSeq = 7});
    showTab();
    struct Case {
        const char *name;
        bool windowShown;
        QString conversationId;
        QList<qint64> readSeqs; // sent to the service
        qint64 unreadAfterSync;
    };
    const Case cases[] = {
        {"shown", true, groupIdOf(u"a"_s), {7}, 0},
        {"hidden", false, dmIdOf(u"b"_s), {}, 1},
    };
    for (const Case &c : cases) {
        activity.setActive(c.windowShown);
        // Forgets the previous case's requests, so each case counts only its own.
        bodies.clear();
        view->open(c.conversationId);
        // The hidden case expects no request, and there is no event to wait for in that; draining
        // gives a wrongly started one the chance to be recorded.
        drainEvents();
        QList<qint64> readSeqs;
        for (const QJsonObject &sent : std::as_const(bodies)) {
            // Compares the whole path, which leaves out other requests of the same opening, such
            // as the participants lookup.
            if (sent.value("path"_L1).toString() == u"/api/im/conversations/"_s + c.conversationId + u"/read"_s)
                readSeqs << sent.value("body"_L1).toObject().value("readSeq"_L1).toInteger();
        }
        EXPECT_EQ(readSeqs, c.readSeqs) << c.name;
        // The sync replaces the local counts with the service's. In the hidden case b's private
        // chat comes back with its 1 unread.
        EXPECT_TRUE(await(h.list->syncLatest())) << c.name;
        const InboxEntry &entry = h.list->entries()[h.list->rowOf(c.conversationId)];
        // A row stands for both conversations of an island, so an id that is not the group's must
        // be the private chat's.
        const qint64 unread = entry.group.conversationId == c.conversationId ? entry.group.unreadCount
                                                                              : entry.group.directAi->unreadCount;
        EXPECT_EQ(unread, c.unreadAfterSync) << c.name;
    }
}

TEST_F(InboxViewTest, PinMovesTheRowFirstAndTagsIt) {
    followPins();
    showTab();
    await(pins.refresh()); // no pins endpoint: pins are kept on this device
    ASSERT_TRUE(view->canChangePins());
    choose(*view, offered(*view, groupIdOf(u"c"_s), u"pin"_s));
    ASSERT_TRUE(waitUntil([&] { return h.order().first() == u"c"_s; }));
    EXPECT_TRUE(view->isPinned(groupIdOf(u"c"_s)));
    EXPECT_TRUE(model.data(model.index(0), InboxListModel::PinnedRole).toBool());
    choose(*view, offered(*view, groupIdOf(u"c"_s), u"unpin"_s));
    // Without the pin, c falls back to its place by time, which is row 2, where the next check
    // looks for it.
    ASSERT_TRUE(waitUntil([&] { return h.order() == QStringList{u"a"_s, u"b"_s, u"c"_s}; }));
    EXPECT_FALSE(model.data(model.index(2), InboxListModel::PinnedRole).toBool());
}

// A menu opened on one island, then a message lifts another one to the top
// row before "Pin" is chosen: the island of the menu is pinned.
TEST_F(InboxViewTest, AMenuActsOnItsIslandAfterTheRowsMoved) {
    followPins();
    showTab();
    await(pins.refresh());
    ASSERT_EQ(h.order().first(), u"a"_s);
    // The entry is taken while a is the top row and used only after c has replaced it. It carries
    // a conversation id and no row number, so the move cannot redirect it.
    const QVariantMap pin = offered(*view, groupIdOf(u"a"_s), u"pin"_s);
    // At kNow + 1000 this message is newer than a's at kNow - 1000, so c goes to the top.
    h.list->applyIncomingMessage(readImMessage(textRecord(groupIdOf(u"c"_s), 7, kNow + 1'000)), true);
    ASSERT_EQ(h.order(), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
    choose(*view, pin);
    // c still has the newer message; a can only be first because it is pinned.
    ASSERT_TRUE(waitUntil([&] { return h.order().first() == u"a"_s; }));
    EXPECT_TRUE(view->isPinned(groupIdOf(u"a"_s)));
    EXPECT_FALSE(view->isPinned(groupIdOf(u"c"_s)));
}

// Each island's menu: what it offers, enabled or not ("-"), and on which
// conversation ("@" when not the group's); a choice the menu does not offer
// now does nothing.
TEST_F(InboxViewTest, MenusOfferWhatTheIslandAllowsAndNothingElseRuns) {
    h.cards.append(islandCard({.spaceNo = u"d"_s, .level = u"MENTIONS"_s}));
    QJsonObject silent = islandCard({.spaceNo = u"e"_s});
    QJsonObject group = silent.value("group"_L1).toObject();
    QJsonObject settings = group.value("notificationSettings"_L1).toObject();
    // Drops the flag altogether instead of setting it to false: a missing permission must count as
    // a refusal. The edited objects are copies and are put back level by level.
    settings.remove(u"canUpdate"_s);
    group.insert(u"notificationSettings"_s, settings);
    silent.insert(u"group"_s, group);
    h.cards.append(silent);
    showTab();
    await(pins.refresh());
    // Writes a menu as one line, so that a single comparison covers its keys, their order, their
    // enabled state and their targets.
    const auto shown = [&](const QString &spaceNo) {
        QStringList out;
        for (const app::InboxMenuEntry &entry : view->menuEntries(groupIdOf(spaceNo))) {
            QString line = entry.key + (entry.enabled ? u""_s : u"-"_s);
            if (entry.conversationId != groupIdOf(spaceNo))
                line += u"@"_s + entry.conversationId;
            out << line;
        }
        return out.join(u' ').toStdString();
    };
    // Island a has no private chat and so no hide entry. b's group can be marked read although it
    // is muted, while c has nothing unread and its entry is disabled.
    const std::pair<QString, std::string> table[] = {
        {u"a"_s, "inbox.pin inbox.mute inbox.markRead"},
        {u"b"_s, "inbox.pin inbox.unmute inbox.markRead inbox.hidePrivateChat@d-b"},
        {u"c"_s, "inbox.pin inbox.mute inbox.markRead- inbox.hidePrivateChat@d-c"},
        {u"d"_s, "inbox.pin inbox.unmute- inbox.markRead-"}, // a level not ours to change
        {u"e"_s, "inbox.pin inbox.mute- inbox.markRead-"},   // not said to be changeable
    };
    for (const auto &[spaceNo, entries] : table)
        EXPECT_EQ(shown(spaceNo), entries) << spaceNo.toStdString();
    // The private chat's own line offers what acts on it alone.
    const std::pair<QString, std::string> privateMenus[] = {
        {u"b"_s, "inbox.markRead@d-b inbox.hide@d-b"},
        {u"c"_s, "inbox.markRead-@d-c inbox.hide@d-c"},
    };
    for (const auto &[spaceNo, entries] : privateMenus) {
        QStringList out;
        for (const app::InboxMenuEntry &entry : view->menuEntries(dmIdOf(spaceNo)))
            out << entry.key + (entry.enabled ? u""_s : u"-"_s) + u"@"_s + entry.conversationId;
        EXPECT_EQ(out.join(u' ').toStdString(), entries) << spaceNo.toStdString();
    }
    EXPECT_TRUE(view->menuFor(u"g-gone"_s).isEmpty());

    // Taken after the tab and the pins have settled, so a later difference can only come from the
    // refused actions.
    const qsizetype sent = h.transport.sent.size();
    const std::pair<QString, QString> refused[] = {
        {groupIdOf(u"a"_s), u"unmute"_s},   // not muted
        {groupIdOf(u"c"_s), u"markRead"_s}, // nothing unread
        {groupIdOf(u"d"_s), u"unmute"_s},   // not ours to change
        {groupIdOf(u"b"_s), u"hide"_s},     // hiding names the private chat
        {u"g-gone"_s, u"pin"_s},
    };
    for (const auto &[id, action] : refused)
        view->runMenuAction(id, action);
    // Lets a request that was started by mistake reach the transport before the count is compared.
    drainEvents();
    EXPECT_EQ(h.transport.sent.size(), sent);
    // The request count would miss a hide that happened only on this device.
    EXPECT_TRUE(view->hasPrivateChat(groupIdOf(u"b"_s)));
}

TEST_F(InboxViewTest, MuteSendsTheNextLevelAgainstTheKnownVersionAndTheRowFollows) {
    showTab();
    const QString a = groupIdOf(u"a"_s);
    ASSERT_TRUE(offered(*view, a, u"mute"_s).value(u"enabled"_s).toBool());
    EXPECT_FALSE(view->isMuted(a));
    // Calls the task itself and not the menu action, so the test can await the service's answer
    // before it looks at the row.
    await(view->runMute(a, true));
    ASSERT_FALSE(bodies.isEmpty());
    EXPECT_EQ(bodies.last().value("body"_L1).toObject(),
              (QJsonObject{{u"level"_s, u"NONE"_s}, {u"expectedVersion"_s, 1}}));
    EXPECT_TRUE(view->isMuted(a));
    EXPECT_EQ(model.data(model.index(h.list->rowOf(a)), InboxListModel::BadgeKindRole).toString(), u"dot"_s);
    // Of the 3 at the start, a's 2 no longer count once it is muted, which leaves b's private 1.
    EXPECT_EQ(view->totalUnread(), 1);
}

TEST_F(InboxViewTest, HideOffersUndoForAWhileAndUndoRestoresOnTheService) {
    showTab();
    await(view->runHide(dmIdOf(u"b"_s), u"b"_s));
    EXPECT_FALSE(view->hasPrivateChat(groupIdOf(u"b"_s)));
    EXPECT_TRUE(view->undoHideShown());
    // Advances by exactly the limit: the offer is already gone at that moment, not one tick later.
    h.clock.advance(InboxView::kUndoHideMs);
    EXPECT_FALSE(view->undoHideShown());

    // A new hide after the first offer has expired must bring up a fresh offer, and undoing it
    // must name c, not b.
    await(view->runHide(dmIdOf(u"c"_s), u"c"_s));
    ASSERT_TRUE(view->undoHideShown());
    view->undoHide();
    // The offer disappears at once, before the service has answered; the request itself is waited
    // for below.
    EXPECT_FALSE(view->undoHideShown());
    ASSERT_TRUE(waitUntil([&] { return bodies.last().value("path"_L1).toString().endsWith(u"/unhide"_s); }));
    EXPECT_EQ(bodies.last().value("path"_L1).toString(), u"/api/im/conversations/d-c/unhide"_s);
}

// The tab's view goes (a sign-out) while "Undo" waits for the service: the
// call is stopped, and its late answer touches nothing of the view.
TEST_F(InboxViewTest, AViewDestroyedWhileUndoRunsIsLeftAlone) {
    showTab();
    await(view->runHide(dmIdOf(u"c"_s), u"c"_s));
    // With no responder, requests stay in the pending list until the test resolves them. The old
    // responder is kept and put back at the end.
    const auto respond = std::exchange(h.transport.respond, nullptr); // requests wait for the test
    view->undoHide();
    ASSERT_EQ(h.transport.pending.size(), 1);
    const auto unhide = h.transport.pending.first();
    ASSERT_TRUE(unhide->request.url.endsWith(u"/unhide"_s));
    // Counted while the undo is still waiting, so a sync started by its late answer would show as
    // a difference.
    const int syncs = h.sentTo(u"/api/spaces"_s);
    view.reset();
    EXPECT_TRUE(unhide->request.signal.aborted());
    // Answers even though the call was aborted, to check that nothing resumes on the destroyed
    // view.
    unhide->reply.resolve(okData(QJsonValue()));
    drainEvents();
    EXPECT_EQ(h.sentTo(u"/api/spaces"_s), syncs);
    h.transport.respond = respond;
}

TEST_F(InboxViewTest, MarkReadAndMarkAllReadGoToTheServiceAtTheEnd) {
    showTab();
    await(view->runMarkRead({groupIdOf(u"a"_s)}));
    const QJsonObject mark = bodies.last().value("body"_L1).toObject();
    EXPECT_EQ(mark.value("participantId"_L1).toString(), u"me"_s);
    EXPECT_EQ(qint64(mark.value("readSeq"_L1).toDouble()), kMarkAllReadSeq);
    EXPECT_EQ(view->totalUnread(), 1); // the service agreed: only b's private chat is left

    await(view->runMarkAllRead(false));
    EXPECT_EQ(view->totalUnread(), 0);
    // Needs its own check: b's muted 4 were never part of the total, so a total of 0 does not show
    // that they were cleared.
    EXPECT_FALSE(view->hasUnread(groupIdOf(u"b"_s))); // the muted group too
    // One toast for the whole run, not one for each conversation.
    ASSERT_EQ(toasts.toasts().size(), 1);
    EXPECT_EQ(toasts.toasts().first().toMap().value(u"text"_s).toString(), u"Everything marked as read"_s);
}

} // namespace
