/*
 * Builds a whole AppRoot on a temporary profile, records the order in which its objects are
 * destroyed, and compares that order with a table of who uses whom. Each watched object adds its
 * name to a list through QObject::destroyed, so a smaller index means an earlier end.
 */
#include "app/features/frame/frame_feature.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/onboarding/onboarding_feature.h"
#include "app/features/session/session_feature.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/root/app_root.h"
#include "core/storage/file_secret_store.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every object goes before what it uses: the screens' view-models before the
// texts, navigation and stores they hold references to.
TEST(AppRootLifetime, DestroysEachObjectBeforeWhatItUses) {
    // Declared before `root`, so the directory is still there while the root shuts down.
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    auto root = std::make_unique<plix::app::AppRoot>(plix::app::AppRootOptions{
        .profileDir = profile.path(),
        .addresses = {.apiBaseUrl = u"http://127.0.0.1:9"_s, .wsUrl = std::nullopt},
        .secrets = std::make_shared<plix::FileSecretStore>(profile.path()),
    });

    QStringList destroyed;
    const auto watch = [&](QObject &object, const QString &name) {
        // The name is copied into the lambda but the list is held by reference. The list is
        // declared after `root` and would go first at the end of the scope, so root.reset() has to
        // run explicitly while it is alive.
        QObject::connect(&object, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
    };
    auto &session = root->feature<plix::app::SessionFeature>();
    auto &frame = root->feature<plix::app::FrameFeature>();
    watch(root->locale(), u"locale"_s);
    watch(root->router(), u"router"_s);
    watch(session.auth(), u"auth"_s);
    watch(session.signIn(), u"signIn"_s);
    watch(root->feature<plix::app::InboxFeature>().view(), u"inbox"_s);
    watch(frame.groupCount(), u"groupCount"_s);
    watch(frame.tabs(), u"tabs"_s);
    watch(root->feature<plix::app::OnboardingFeature>().guard(), u"guard"_s);
    root.reset();

    const struct {
        const char *user;
        const char *used;
    } uses[] = {
        {"signIn", "locale"}, {"signIn", "auth"},   {"inbox", "locale"},     {"inbox", "router"},
        {"tabs", "router"},   {"groupCount", "auth"}, {"guard", "groupCount"}, {"guard", "router"},
    };
    for (const auto &use : uses) {
        const auto user = destroyed.indexOf(QString::fromLatin1(use.user));
        const auto used = destroyed.indexOf(QString::fromLatin1(use.used));
        // A name that was never recorded has index -1. As `user` that would pass the comparison
        // below, so it is ruled out first; as `used` it fails the comparison by itself.
        ASSERT_GE(user, 0) << use.user;
        EXPECT_LT(user, used) << use.user << " outlived " << use.used << ": " << destroyed.join(u' ').toStdString();
    }
}

} // namespace
