// The companion chat's view-model over the real store and an in-memory
// service: its rows speak the timeline's roles, sends are cleaned up and
// shown while on their way, "reading" lasts until the agent's answer, and
// focus follows the screen and the window.
#include "app/features/companion/companion_chat_view.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/root/window_activity.h"
#include "core/companion/companion_store.h"
#include "core/companion/fake_companion_api.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Runs the view-model against a real store whose service and clock are in the test's hands. SetUp
// loads one agent greeting, so row 0 is "Hi!" in every test and a first send lands in row 1. Agent
// answers are added to the fake service and picked up by a refresh, while setting api.hold before
// a send keeps it in flight until the test resolves or rejects it. Focus goes the other way, from
// the view through reportFocus into the store.
class CompanionChatViewTest : public ::testing::Test {
protected:
    ManualClock clock;
    FakeCompanionApi api;
    app::LocaleStore locale;
    app::Router router{u"/"_s};
    app::WindowActivity activity;
    std::unique_ptr<CompanionStore> store;
    // Parent and owner of the view. It is declared after the store, so it is destroyed first and
    // takes the view with it while the store still exists.
    QObject screen;
    app::CompanionChatView *view = nullptr;

    void SetUp() override {
        CompanionEndpoints endpoints;
        endpoints.ensure = []() -> QCoro::Task<QString> { co_return u"ep"_s; };
        endpoints.peek = [] { return std::optional<QString>(u"ep"_s); };
        store = std::make_unique<CompanionStore>(CompanionStoreDeps{&api, &clock, endpoints});
        store->setAccount(u"u1"_s, u"https://api.test"_s);
        // Must come before the refresh, which is what brings the greeting into the store.
        api.add(api.agent, u"Hi!"_s);
        await(store->refresh());
        view = new app::CompanionChatView(
            {.store = store.get(), .activity = &activity, .clock = &clock, .locale = &locale, .router = &router,
             .ownName = u"Me"_s,
             .reportFocus = [this](const QObject *, const QString &id, bool focused) { store->setFocused(id, focused); }},
            &screen);
    }

    QVariant role(int row, const QByteArray &name) const {
        QAbstractItemModel *model = view->model();
        // Finds the role number by its name, as QML does. An unknown name gives -1 and fails the
        // expectation, but the test goes on.
        const int r = model->roleNames().key(name, -1);
        EXPECT_GE(r, 0) << name.constData();
        return model->data(model->index(row, 0), r);
    }
};

TEST_F(CompanionChatViewTest, RowsCarryTheTimelineRoles) {
    const QList<QByteArray> contract = {"messageId",  "clientMessageId", "kind",      "text",      "senderName",
                                        "senderAvatar", "senderRole",    "mine",      "showSender", "timeText",
                                        "sentAt",     "media",           "card",      "reactions", "quote",
                                        "sendState",  "uploadProgress",  "retryable", "highlighted", "edited"};
    const auto names = view->model()->roleNames().values();
    for (const QByteArray &name : contract)
        EXPECT_TRUE(names.contains(name)) << name.constData();
    // With the loop above, equal sizes make the match exact: an extra role fails just as a missing
    // one does.
    EXPECT_EQ(names.size(), contract.size());
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(role(0, "kind").toString(), u"text"_s);
    EXPECT_EQ(role(0, "text").toString(), u"Hi!"_s);
    EXPECT_EQ(role(0, "senderRole").toString(), u"agent"_s);
    EXPECT_FALSE(role(0, "mine").toBool());
    EXPECT_EQ(view->phase(), u"ready"_s);
}

TEST_F(CompanionChatViewTest, SendingShowsTheEchoThenReadingUntilTheAnswer) {
    // Without the hold the send could complete before the "sending" state is checked.
    api.hold = Deferred<>();
    EXPECT_FALSE(view->send(u" \uFFFC  "_s)); // nothing left to send
    // The object replacement character is removed and the ends are trimmed, leaving "dinner
    // ideas?". The refused send above added no row, hence two rows and not three.
    ASSERT_TRUE(view->send(u"  dinner\uFFFC ideas?  "_s));
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(role(1, "text").toString(), u"dinner ideas?"_s);
    EXPECT_EQ(role(1, "sendState").toString(), u"sending"_s);
    EXPECT_TRUE(role(1, "mine").toBool());
    api.hold->resolve();
    // Cleared so that later calls to the service do not meet the old hold.
    api.hold.reset();
    ASSERT_TRUE(waitUntil([&] { return view->looking(); }, 2'000));
    // The echo became the message: same row, nothing pending.
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(role(1, "sendState").toString(), QString());

    api.add(api.agent, u"Pasta!"_s);
    await(store->refresh());
    EXPECT_FALSE(view->looking());
    EXPECT_EQ(role(2, "text").toString(), u"Pasta!"_s);
}

TEST_F(CompanionChatViewTest, ReadingEndsOnItsOwnAndAFailedSendOffersARetry) {
    ASSERT_TRUE(view->send(u"anyone there?"_s));
    ASSERT_TRUE(waitUntil([&] { return view->looking(); }, 2'000));
    // Moves the manual clock by 90 seconds without any real waiting. No answer has come, so only
    // the passing of time can end the reading state.
    clock.advance(90'000);
    EXPECT_FALSE(view->looking());

    // A send that fails stays as a failed row with a retry.
    api.hold = Deferred<>();
    ASSERT_TRUE(view->send(u"second"_s));
    api.hold->reject(std::make_exception_ptr(Error(u"NetworkError"_s, u"down"_s)));
    api.hold.reset();
    // The failed message is looked up as the last row, since it was sent last.
    ASSERT_TRUE(waitUntil([&] { return role(view->model()->rowCount() - 1, "sendState").toString() == u"failed"_s; },
                          2'000));
    EXPECT_TRUE(role(view->model()->rowCount() - 1, "retryable").toBool());
    EXPECT_FALSE(view->looking());
    // The hold is gone by now, so this attempt goes through. The row's own client id tells the
    // view which message to send again.
    view->retry(role(view->model()->rowCount() - 1, "clientMessageId").toString());
    ASSERT_TRUE(waitUntil([&] { return store->pending().isEmpty(); }, 2'000));
    EXPECT_EQ(role(view->model()->rowCount() - 1, "text").toString(), u"second"_s);
}

TEST_F(CompanionChatViewTest, FocusFollowsTheScreenAndTheWindow) {
    struct Case {
        bool shown, active, focused;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    // One view goes through all the cases in turn, so the second also checks that focus is given
    // up when the window turns inactive. Only screen shown and window active together give focus.
    for (const Case &c : cases) {
        activity.setActive(c.active);
        view->setShown(c.shown);
        EXPECT_EQ(store->focused(), c.focused) << c.shown << c.active;
    }
}

} // namespace
