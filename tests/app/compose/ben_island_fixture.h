#pragma once

// Ava with the demo data, her "Ava & Ben" conversation found through the
// service, and a window opened on a profile that survives reopening.

#include "app/e2e/app_window.h"
#include "core/env/environment_state.h"
#include "support/devserver_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace plix::app::test {

class BenIslandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError().toStdString();
        ASSERT_TRUE(profile.isValid());
        token = server.signIn(QStringLiteral("ava@plix.test")).accessToken;
        for (const QJsonValue &card : server.get(QStringLiteral("/api/spaces"), token).data().toArray()) {
            if (card[QLatin1String("group")][QLatin1String("title")].toString() == QStringLiteral("Ava & Ben"))
                conversation = card[QLatin1String("group")][QLatin1String("conversationId")].toString();
        }
        ASSERT_FALSE(conversation.isEmpty());
    }

    // The window on the inbox list: signed in through the screen, or by the
    // session the profile kept.
    std::unique_ptr<AppWindow> openWindow(bool signIn) {
        auto app = std::make_unique<AppWindow>(profile.path(), server.origin());
        environmentState().setRuntimeOverride(
            {.apiBaseUrl = server.origin().toString(QUrl::StripTrailingSlash), .wsUrl = server.wsUrl().toString()});
        if (signIn) {
            // Past the one-time code's resend wait of the sign-in above.
            server.advanceClock(61'000);
            EXPECT_TRUE(app->signInByEmail(QStringLiteral("ava@plix.test"), plix::test::DevServerFixture::kFixedOtp));
        }
        EXPECT_TRUE(app->waitFor(QStringLiteral("inboxList"), 15'000));
        return app;
    }

    plix::test::DevServerFixture server{{.seedDemo = true}};
    QTemporaryDir profile;
    QString token;
    QString conversation;
};

} // namespace plix::app::test
