// The private-mode screen's view-model over the real controller and a
// scripted service.
#include "app/features/privacy/private_mode_view.h"
#include "app/i18n/locale_store.h"
#include "core/privacy/privacy_errors.h"
#include "core/privacy/scripted_private_mode_api.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// A save the service cannot confirm leaves the settings unread for a while:
// the screen keeps the held protections on, with nothing to switch.
TEST(PrivateModeView, AFailedSaveKeepsShowingTheHeldSettings) {
    test::ScriptedApi api;
    PrivateModeController controller{{.api = &api, .account = [] {
                                           return std::optional(PrivacyAccount{u"https://api.test"_s, u"100001"_s});
                                       }}};
    app::LocaleStore locale;
    app::PrivateModeView view(controller, locale, true);
    PrivateModeSettings held = test::settings(3);
    held.socialHidden = held.oysterDisabled = held.numberSearchDisabled = true;
    api.reads.push_back(test::gives(held));
    ASSERT_TRUE(test::await(controller.refresh(true)));
    api.updates.push_back(test::gives(held)); // the old version back: not confirmed
    api.reads.push_back(test::gives(held));
    view.setProtection(u"hideMessageDetails"_s, true);
    ASSERT_TRUE(test::waitUntil([&] { return view.failed(); }));

    EXPECT_FALSE(view.ready()); // nothing can be switched
    EXPECT_TRUE(view.enabled());
    EXPECT_TRUE(view.socialHidden());
    EXPECT_TRUE(view.oysterDisabled());
    EXPECT_TRUE(view.numberSearchDisabled());
    EXPECT_FALSE(view.hideMessageDetails());
    EXPECT_FALSE(view.errorText().isEmpty());
}

} // namespace
} // namespace plix
