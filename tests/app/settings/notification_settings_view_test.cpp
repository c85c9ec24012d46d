#include "app/features/settings/notification_settings_view.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/inbox/inbox_test_support.h"
#include "core/inbox/notification_preferences.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using namespace plix::test;

QJsonObject stored(bool messages, bool friends) {
    return {{u"imMessageEnabled"_s, messages}, {u"friendEnabled"_s, friends}};
}

// The switches reach the right keys, and each save notice is shown once, as
// an alert (failure) or a toast (saved, system permission off); empty tables
// make the texts their keys.
TEST(NotificationSettingsView, SwitchesReachTheirKeysAndEachNoticeShowsOnce) {
    InboxHarness h;
    bool permissionOff = false;
    NotificationPreferencesStore store{*h.http, h.clock, [&] { return permissionOff; }};
    app::LocaleStore locale;
    app::ToastHost toasts{h.clock};
    app::AlertHost alerts;
    app::NotificationSettingsView view(store, locale, alerts, toasts, false);

    // The service: keeps what it was sent, answers the whole settings.
    QJsonObject server = stored(true, true);
    QJsonObject body;
    h.otherRoutes = [&](const TransportRequest &request) {
        if (request.method == HttpMethod::Put) {
            body = QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
            for (auto it = body.constBegin(); it != body.constEnd(); ++it)
                server.insert(it.key(), it.value());
        }
        return okData(server);
    };
    view.refresh();
    ASSERT_TRUE(waitUntil([&] { return view.ready(); }));
    EXPECT_TRUE(view.messages());
    EXPECT_TRUE(view.switchesEnabled());

    view.set(u"friends"_s, false);
    ASSERT_TRUE(waitUntil([&] { return !view.friends() && !store.saving(); }));
    EXPECT_EQ(body, (QJsonObject{{u"friendEnabled"_s, false}}));
    // The desktop presence page's switch.
    view.set(u"mutePhone"_s, true);
    ASSERT_TRUE(waitUntil([&] { return view.mutePhone() && !store.saving(); }));
    EXPECT_EQ(body, (QJsonObject{{u"desktopMutePhoneEnabled"_s, true}}));
    view.set(u"unknown"_s, false); // not a switch of this screen: nothing is sent
    EXPECT_FALSE(store.saving());
    EXPECT_TRUE(toasts.toasts().isEmpty());
    EXPECT_FALSE(alerts.showing());

    permissionOff = true;
    view.set(u"messages"_s, false);
    ASSERT_TRUE(waitUntil([&] { return !store.saving(); }));
    view.set(u"messages"_s, true);
    ASSERT_TRUE(waitUntil([&] { return toasts.toasts().size() == 1; }));
    EXPECT_EQ(toasts.toasts().first().toMap().value(u"text"_s).toString(), u"notify.savedNeedsPermission"_s);

    // Two failures in a row: two alerts, one after the other.
    h.otherRoutes = [](const TransportRequest &) { return failData(500, 500); };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        view.set(u"friends"_s, true);
        ASSERT_TRUE(waitUntil([&] { return alerts.showing(); })) << attempt;
        EXPECT_EQ(alerts.message(), u"notify.saveFailed"_s);
        EXPECT_FALSE(view.friends()) << "the previous value is back";
        alerts.answer(0);
        ASSERT_TRUE(waitUntil([&] { return !alerts.showing(); }));
    }
    EXPECT_EQ(toasts.toasts().size(), 1);
}

} // namespace
} // namespace plix
