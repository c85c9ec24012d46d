/*
 * Drives the notifier that turns changes in unread counts into notifications, sound, tray and
 * badge updates, using fakes that log each desktop call as a line. The notifier reads the
 * fixture's fields through callbacks, so a test sets a field first and then tells the notifier or
 * lets it continue. An increase is measured against the previous list, which is why most tests
 * show a list with nothing unread before the one that matters. Permission and settings answers
 * arrive through coroutines, so the event loop is drained before the log is read.
 */
#include "core/async/deferred.h"
#include "core/notify/message_notifier.h"
#include "core/time/manual_clock.h"
#include "notify_test_support.h"
#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Records what the notifier asked of the desktop, one line per call.
class FakeDesktop final : public DesktopAlerts {
public:
    QStringList calls;
    bool tray = true;
    // While this is set, the permission answer is held back until the test resolves it; otherwise
    // "granted" is returned without waiting.
    std::optional<Deferred<bool>> pendingPermission;
    bool granted = true;

    QCoro::Task<bool> notificationPermission() override {
        if (pendingPermission) {
            // The coroutine waits on its own copy, because the test may reset the optional member.
            // Resolving the member still completes the copy.
            Deferred<bool> answer = *pendingPermission;
            co_return co_await answer;
        }
        co_return granted;
    }
    void showNotification(const DesktopNotification &n) override {
        calls << u"notify %1 | %2 | %3 | %4"_s.arg(n.title, n.body, notificationRoutePath(n.route), n.scope);
    }
    void withdrawConversation(const QString &id) override { calls << u"withdraw "_s + id; }
    void withdrawAll() override { calls << u"withdraw all"_s; }
    void playMessageSound() override { calls << u"sound"_s; }
    void showPermissionHint() override { calls << u"hint"_s; }
    void requestAttention() override { calls << u"attention"_s; }
    void setBadgeCount(qint64 total) override { calls << u"badge %1"_s.arg(total); }
    bool hasTray() const override { return tray; }
    void setTrayAlert(bool alert) override { calls << (alert ? u"blink"_s : u"blink off"_s); }
    void setTrayPreview(const QJsonObject &payload) override {
        // Only the number of entries is logged, so these tests do not depend on the layout of the
        // payload.
        calls << u"tray %1"_s.arg(payload.value("items"_L1).toArray().size());
    }

    // Empties the whole log, including calls that do not match the prefix, so each take covers
    // what happened since the last one.
    QStringList take(const QString &prefix = {}) {
        QStringList out;
        for (const QString &call : std::exchange(calls, {})) {
            if (call.startsWith(prefix))
                out << call;
        }
        return out;
    }
};

class FakeCompanion final : public CompanionNotifications {
public:
    // The tests call these stored callbacks themselves to play the companion's part. They are
    // empty until the notifier subscribes.
    std::function<void(const CompanionMessageCandidate &)> listener;
    std::function<void()> unreadListener;
    std::function<void(const QString &)> readListener;
    qint64 unread = 0;
    Subscription subscribeMessages(std::function<void(const CompanionMessageCandidate &)> l) override {
        listener = std::move(l);
        // The cleanup captures this object, so the fake has to outlive the subscription.
        return Subscription([this] { listener = {}; });
    }
    Subscription subscribeUnread(std::function<void()> l) override {
        unreadListener = std::move(l);
        return Subscription([this] { unreadListener = {}; });
    }
    Subscription subscribeRead(std::function<void(const QString &)> l) override {
        readListener = std::move(l);
        return Subscription([this] { readListener = {}; });
    }
    qint64 unreadCount() const override { return unread; }
};

class MessageNotifierTest : public ::testing::Test {
public:
    // The members above the notifier are destroyed after it, which matters because it holds a
    // pointer to the clock and the desktop and callbacks that read the other fields. Keep the
    // notifier last.
    ManualClock clock;
    FakeDesktop desktop;
    FakeCompanion companion;
    InboxUnreadState inbox;
    QString scope = u"http://127.0.0.1:1|u1"_s;
    bool focused = false;
    bool hidden = false;
    bool sound = true;
    bool imMessageEnabled = true;
    MessageNotifier notifier{{
        .clock = &clock,
        .inbox = [this] { return inbox; },
        .scope = [this] { return scope; },
        .windowFocused = [this] { return focused; },
        .detailsHidden = [this] { return hidden; },
        .soundEnabled = [this] { return sound; },
        .imMessageEnabled = [this]() -> QCoro::Task<bool> {
            // Throws instead of returning false, so cases with the setting off also show that a
            // failed read counts as no permission to notify.
            if (!imMessageEnabled)
                throw std::runtime_error("settings unreadable");
            co_return true;
        },
        .translate = englishTexts(),
    }};

    void SetUp() override {
        notifier.setDesktop(&desktop);
        // Drops whatever attaching the desktop logged, so each test starts with an empty log.
        desktop.take();
    }

    // Replaces the whole list: an island left out is gone. The inbox is filled before
    // inboxChanged() because the notifier reads it back through its callback. An empty list with
    // status Idle serves as a reset between cases.
    void show(const QList<IslandSpec> &islands, ConversationListStatus status = ConversationListStatus::Ready,
              QHash<QString, qint64> baseline = {}) {
        inbox.status = status;
        inbox.groups.clear();
        for (const auto &spec : islands)
            inbox.groups << island(spec);
        inbox.baselinePending = std::move(baseline);
        notifier.inboxChanged();
        drainEvents();
    }
};

TEST_F(MessageNotifierTest, TheFirstListOnlySetsTheBadge) {
    // The badge is 3 + 2 = 5, and the tray lists two entries, the group and the private chat.
    // Nothing notifies, because there is no earlier list to compare with.
    show({{.id = u"a"_s, .unread = 3, .dmUnread = 2}});
    EXPECT_EQ(desktop.take(), (QStringList{u"badge 5"_s, u"tray 2"_s}));
}

TEST_F(MessageNotifierTest, EachGrowingConversationNotifiesWithOneSoundForTheBatch) {
    show({{.id = u"a"_s, .name = u"Ava & Ben"_s, .dmUnread = 0}, {.id = u"b"_s, .name = u""_s}});
    desktop.take();
    // Three conversations grow at once: a's group, a's private chat and b's group. That makes a
    // badge of 1 + 1 + 2 = 4 and three tray entries.
    show({{.id = u"a"_s, .name = u"Ava & Ben"_s, .unread = 1, .preview = u"<b>hi</b>"_s, .dmUnread = 1},
          {.id = u"b"_s, .name = u""_s, .unread = 2, .preview = std::nullopt}});
    // Blink, attention and sound come once, ahead of the three notifications. An empty name and a
    // missing preview are replaced by standard texts, and markup in a preview is passed on
    // unchanged.
    EXPECT_EQ(desktop.take(),
              (QStringList{u"badge 4"_s, u"tray 3"_s, u"blink"_s, u"attention"_s, u"sound"_s,
                           u"notify Ava & Ben | <b>hi</b> | /chat/group/g-a | "_s + scope,
                           u"notify Private chat with Zuvo | from the octopus | /chat/dm/dm-a | "_s + scope,
                           u"notify Private chat with Zuvo | You have a new message | /chat/group/g-b | "_s + scope}));
}

TEST_F(MessageNotifierTest, WhatRaisesNothing) {
    struct Case {
        const char *name;
        IslandSpec after;
        QHash<QString, qint64> baseline;
        bool focused = false;
    };
    const QList<Case> cases = {
        {"window focused", {.id = u"a"_s, .unread = 1}, {}, true},
        {"muted", {.id = u"a"_s, .unread = 1, .level = u"NONE"_s}},
        {"snoozed", {.id = u"a"_s, .unread = 1, .muteUntil = u"2030-01-01T00:00:00Z"_s}},
        {"just unmuted", {.id = u"a"_s, .unread = 1}, {{u"g-a"_s, 2}}},
        {"no increase", {.id = u"a"_s, .unread = 0}},
    };
    for (const Case &c : cases) {
        // Going idle makes the notifier forget the previous case's list, so the next one counts as
        // a first list and sets a baseline of 0 unread.
        show({}, ConversationListStatus::Idle);
        show({{.id = u"a"_s}});
        desktop.take();
        focused = c.focused;
        show({c.after}, ConversationListStatus::Ready, c.baseline);
        EXPECT_EQ(desktop.take(u"notify"_s), QStringList()) << c.name;
        EXPECT_EQ(desktop.take(u"sound"_s), QStringList()) << c.name;
        focused = false;
    }
}

TEST_F(MessageNotifierTest, PrivateModeHidesTitleAndBody) {
    hidden = true;
    show({{.id = u"a"_s}});
    show({{.id = u"a"_s, .name = u"Ava"_s, .unread = 1, .preview = u"secret"_s}});
    // The route still names the real conversation, so only what can be read on screen is hidden.
    EXPECT_EQ(desktop.take(u"notify"_s), QStringList{u"notify Plix | You have a new message | /chat/group/g-a | "_s + scope});
}

TEST_F(MessageNotifierTest, DeniedPermissionShowsTheHintOncePerProcessAndNothingElse) {
    desktop.granted = false;
    show({{.id = u"a"_s}});
    show({{.id = u"a"_s, .unread = 1}});
    // A second increase is denied again, yet the hint count below stays at 1.
    show({{.id = u"a"_s, .unread = 2, .preview = u"again"_s}});
    const QStringList calls = desktop.take();
    EXPECT_EQ(calls.filter(u"hint"_s).size(), 1);
    EXPECT_TRUE(calls.filter(u"notify"_s).isEmpty());
    EXPECT_TRUE(calls.filter(u"sound"_s).isEmpty());
}

TEST_F(MessageNotifierTest, SoundOffStillNotifies) {
    sound = false;
    show({{.id = u"a"_s}});
    show({{.id = u"a"_s, .unread = 1}});
    const QStringList calls = desktop.take();
    EXPECT_EQ(calls.filter(u"notify"_s).size(), 1);
    EXPECT_TRUE(calls.filter(u"sound"_s).isEmpty());
}

TEST_F(MessageNotifierTest, WhatHappensWhileThePermissionIsAskedIsCheckedAfter) {
    struct Case {
        const char *name;
        std::function<void(MessageNotifierTest &)> meanwhile;
        int notifications;
    };
    // Each case changes something after the request and before the answer. "A newer message" drops
    // the notification because its preview is no longer the latest. "Back to idle" restores Ready
    // before the answer, so the notifier has to remember the reset and cannot rely on the current
    // status. "Private mode on" still notifies, but with the details as they stand when it is
    // shown.
    const QList<Case> cases = {
        {"nothing", [](MessageNotifierTest &) {}, 1},
        {"window focused", [](MessageNotifierTest &t) { t.focused = true; }, 0},
        {"another account", [](MessageNotifierTest &t) { t.scope = u"http://127.0.0.1:1|u2"_s; }, 0},
        {"signed out", [](MessageNotifierTest &t) { t.scope.clear(); }, 0},
        {"a newer message", [](MessageNotifierTest &t) { t.inbox.groups[0].lastMessagePreview = u"newer"_s; }, 0},
        {"read", [](MessageNotifierTest &t) { t.inbox.groups[0].unreadCount = 0; }, 0},
        {"back to idle",
         [](MessageNotifierTest &t) {
             t.inbox.status = ConversationListStatus::Idle;
             t.notifier.inboxChanged();
             t.inbox.status = ConversationListStatus::Ready;
         },
         0},
        {"private mode on", [](MessageNotifierTest &t) { t.hidden = true; }, 1},
    };
    for (const Case &c : cases) {
        // The account and flags are restored before the idle list, since a case may have left
        // another account or none.
        scope = u"http://127.0.0.1:1|u1"_s;
        focused = hidden = false;
        show({}, ConversationListStatus::Idle);
        show({{.id = u"a"_s}});
        // Set before the increase, so that the request made for it stays open.
        desktop.pendingPermission.emplace();
        show({{.id = u"a"_s, .unread = 1}});
        // Discards what was logged before the answer; the counts below cover only what follows it.
        desktop.take();
        c.meanwhile(*this);
        desktop.pendingPermission->resolve(true);
        drainEvents();
        desktop.pendingPermission.reset();
        const QStringList calls = desktop.take();
        EXPECT_EQ(calls.filter(u"notify"_s).size(), c.notifications) << c.name;
        // The sound waits for the permission and the checks just like the notification, so the two
        // counts agree.
        EXPECT_EQ(calls.filter(u"sound"_s).size(), c.notifications) << c.name;
        // "hidden" still has the value set by the case, which picks out the private mode one.
        if (c.notifications && hidden) {
            EXPECT_TRUE(calls.filter(u"notify"_s)[0].startsWith(u"notify Plix |"_s)) << c.name;
        }
    }
}

TEST_F(MessageNotifierTest, AnotherAccountWithdrawsEverythingAndStartsFromAFirstList) {
    show({{.id = u"a"_s, .unread = 1}});
    desktop.take();
    // The new account must be in place before scopeChanged(), because the notifier reads it
    // through the callback.
    scope = u"http://127.0.0.1:1|u2"_s;
    notifier.scopeChanged();
    EXPECT_EQ(desktop.take(), (QStringList{u"withdraw all"_s, u"blink off"_s, u"tray 0"_s}));
    // The new account's first list is compared with nothing.
    show({{.id = u"b"_s, .unread = 4}});
    EXPECT_EQ(desktop.take(u"notify"_s), QStringList());
}

TEST_F(MessageNotifierTest, ReadingAConversationWithdrawsItsNotificationsAndFocusStopsTheBlink) {
    show({{.id = u"a"_s, .unread = 2, .dmUnread = 1}});
    desktop.take();
    // Only the group goes from 2 to 0. The private chat keeps its unread message, so its
    // notifications are not withdrawn.
    show({{.id = u"a"_s, .unread = 0, .dmUnread = 1}});
    EXPECT_EQ(desktop.take(u"withdraw"_s), QStringList{u"withdraw g-a"_s});
    // The argument alone stops the blinking; the fixture's "focused" stays false, so the next
    // increase is still one that may alert.
    notifier.focusChanged(true);
    EXPECT_EQ(desktop.take(), QStringList{u"blink off"_s});
    desktop.tray = false;
    show({{.id = u"a"_s, .unread = 1, .dmUnread = 1}});
    EXPECT_EQ(desktop.take(u"blink"_s), QStringList()) << "no tray, no blink";
}

TEST_F(MessageNotifierTest, TheBadgeCountsUnmutedGroupsPrivateChatsAndTheCompanion) {
    companion.unread = 7;
    notifier.setCompanion(&companion);
    // The muted group's 5 are left out, but its private chat counts: 2 + 3 + 7 from the companion
    // = 12.
    show({{.id = u"m"_s, .unread = 5, .level = u"NONE"_s, .dmUnread = 2}, {.id = u"o"_s, .unread = 3}});
    EXPECT_EQ(desktop.take(u"badge"_s), QStringList{u"badge 12"_s});
    companion.unread = 0;
    // The callback carries no number, so the notifier asks unreadCount() again. The new value has
    // to be set first; 2 + 3 + 0 gives 5.
    companion.unreadListener();
    EXPECT_EQ(desktop.take(u"badge"_s), QStringList{u"badge 5"_s});
    show({{.id = u"m"_s, .unread = 5, .level = u"NONE"_s, .dmUnread = 2}, {.id = u"o"_s, .unread = 3}});
    EXPECT_EQ(desktop.take(), QStringList()) << "an unchanged total and list are not sent again";
    show({}, ConversationListStatus::Idle);
    EXPECT_EQ(desktop.take(u"badge"_s), QStringList{u"badge 0"_s});
}

TEST_F(MessageNotifierTest, CompanionMessagesFollowTheAccountsMessageSetting) {
    notifier.setCompanion(&companion);
    bool canNotify = true;
    // The eligibility check captures the flag by reference, so one candidate serves all cases and
    // answers with the value of the moment it is asked.
    const CompanionMessageCandidate candidate{u"c1"_s, u"Good morning"_s, [&] { return canNotify; }};
    struct Case {
        const char *name;
        bool enabled, focused, canNotify, hidden;
        QStringList expected;
    };
    const QString route = u" | /chat/big-octopus | "_s + scope;
    // The four flags are enabled, focused, canNotify and hidden. Here the sound follows the
    // notification, while for inbox messages it comes first, and neither blink nor attention is
    // expected.
    const QList<Case> cases = {
        {"notified", true, false, true, false, {u"notify Big Zuvo | Good morning"_s + route, u"sound"_s}},
        {"hidden details", true, false, true, true, {u"notify Plix | You have a new message"_s + route, u"sound"_s}},
        {"messages off or unreadable", false, false, true, false, {}},
        {"window focused", true, true, true, false, {}},
        {"no longer eligible", true, false, false, false, {}},
    };
    for (const Case &c : cases) {
        imMessageEnabled = c.enabled;
        focused = c.focused;
        canNotify = c.canNotify;
        hidden = c.hidden;
        companion.listener(candidate);
        // The account setting is read in a coroutine, so the outcome is in the log only after the
        // events have run.
        drainEvents();
        EXPECT_EQ(desktop.take(), c.expected) << c.name;
    }
    // Read to the end (here or on another device): its notifications go.
    companion.readListener(u"c1"_s);
    EXPECT_EQ(desktop.take(), QStringList{u"withdraw c1"_s});
}

} // namespace
