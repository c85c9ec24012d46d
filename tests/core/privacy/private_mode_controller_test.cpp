// The private-mode controller over a scripted API: versions, conflicts,
// account switches and what the other features are told.
#include "core/async/deferred.h"
#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/privacy/privacy_errors.h"
#include "core/privacy/private_mode_controller.h"
#include "core/privacy/scripted_private_mode_api.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;

using test::gives;
using test::ScriptedApi;
using test::settings;

class PrivateModeControllerTest : public ::testing::Test {
protected:
    // The controller points at api and reads account through a lambda at each call, so both are
    // declared before it. A test switches accounts or signs out by assigning to account, without
    // telling the controller.
    ScriptedApi api;
    std::optional<PrivacyAccount> account = PrivacyAccount{u"https://api.test"_s, u"100001"_s};
    PrivateModeController controller{{.api = &api, .account = [this] { return account; }}};

    // Brings the controller to a known version. The answer is queued before the refresh because
    // the scripted API throws on an empty queue, and the refresh must report true, meaning the
    // settings were taken.
    void readVersion(qint64 version, bool hideDetails = false) {
        api.reads.push_back(gives(settings(version, hideDetails)));
        ASSERT_TRUE(await(controller.refresh(true)));
    }
};

// On a 409 the controller reads again by itself, using the queued version 2, and still passes the
// error to the caller. The patch is not sent again: the held settings equal what the service
// returned, without oysterDisabled being merged in.
TEST_F(PrivateModeControllerTest, AConflictIsAnsweredByReadingTheCurrentSettings) {
    readVersion(1);
    api.updates.push_back([]() -> PrivateModeSettings {
        throw ApiResponseError(409, u"changed elsewhere"_s, QJsonValue(), 409);
    });
    PrivateModeSettings newer = settings(2);
    newer.socialHidden = true;
    api.reads.push_back(gives(newer));

    PrivateModePatch patch;
    patch.oysterDisabled = true;
    EXPECT_THROW(await(controller.update(patch)), ApiResponseError);
    EXPECT_EQ(api.lastExpectedVersion, 1);
    const auto &snapshot = controller.snapshot();
    EXPECT_EQ(snapshot.settings, newer);
    EXPECT_TRUE(snapshot.ready);
    EXPECT_FALSE(snapshot.failed);
    EXPECT_FALSE(snapshot.saving);
}

// A successful save must raise the version. Here version 3 is expected, and both the answer and
// the follow-up read still say 3, so the outcome stays unknown and the controller stops being
// ready.
TEST_F(PrivateModeControllerTest, AnAnswerEchoingTheOldVersionIsUnconfirmedAndMarksFailure) {
    readVersion(3);
    api.updates.push_back(gives(settings(3)));
    api.reads.push_back(gives(settings(3)));
    PrivateModePatch patch;
    patch.hideMessageDetails = true;
    EXPECT_THROW(await(controller.update(patch)), PrivacyUpdateUnconfirmedError);
    EXPECT_FALSE(controller.snapshot().ready);
    EXPECT_TRUE(controller.snapshot().failed);
    // Nothing is changed until the settings are known again.
    EXPECT_THROW(await(controller.update(patch)), PrivacySettingsUnavailableError);
}

// The version rises from 3 to 4 but the patched field is still false, so a newer version alone
// does not confirm a save. Unlike the case above, the read returns something newer than 3 and the
// controller is ready again.
TEST_F(PrivateModeControllerTest, AnAnswerWithoutThePatchedValueIsUnconfirmed) {
    readVersion(3);
    api.updates.push_back(gives(settings(4))); // hideMessageDetails still false
    api.reads.push_back(gives(settings(4)));
    PrivateModePatch patch;
    patch.hideMessageDetails = true;
    EXPECT_THROW(await(controller.update(patch)), PrivacyUpdateUnconfirmedError);
    EXPECT_TRUE(controller.snapshot().ready); // the read moved past the expected version
    EXPECT_EQ(controller.snapshot().settings->version, 4);
}

// Island flags read under the old settings are dropped once version 2 is confirmed, and the
// snapshot's revision grows so that a reader can tell it changed.
TEST_F(PrivateModeControllerTest, AConfirmedUpdateIsHeldAndDropsIslandFlags) {
    readVersion(1);
    await(controller.refreshIsland(u"s1"_s));
    ASSERT_EQ(controller.snapshot().islands.value(u"s1"_s), true);
    const quint64 revision = controller.snapshot().revision;
    api.updates.push_back(gives(settings(2, true)));
    PrivateModePatch patch;
    patch.hideMessageDetails = true;
    EXPECT_EQ(await(controller.update(patch)).version, 2);
    EXPECT_EQ(controller.snapshot().settings, settings(2, true));
    EXPECT_TRUE(controller.snapshot().islands.isEmpty());
    EXPECT_GT(controller.snapshot().revision, revision);
}

// Going from 5 to 4 is refused: version 5 stays held, yet the snapshot is marked failed and not
// ready because the read gave nothing usable.
TEST_F(PrivateModeControllerTest, AnOlderVersionDoesNotReplaceTheHeldOne) {
    readVersion(5);
    api.reads.push_back(gives(settings(4)));
    EXPECT_FALSE(await(controller.refresh(true)));
    EXPECT_EQ(controller.snapshot().settings->version, 5);
    EXPECT_TRUE(controller.snapshot().failed);
    EXPECT_FALSE(controller.snapshot().ready);
}

// The gate keeps the update in flight while the account changes. The answer then belongs to the
// previous account, and the caller gets ScopeChangedError in place of settings.
TEST_F(PrivateModeControllerTest, SwitchingAccountsDuringAnUpdateDiscardsItsAnswer) {
    readVersion(1);
    api.gate = Deferred<>();
    api.updates.push_back(gives(settings(2, true)));
    PrivateModePatch patch;
    patch.hideMessageDetails = true;
    auto updating = controller.update(patch);
    account = PrivacyAccount{u"https://api.test"_s, u"200002"_s};
    api.gate->resolve();
    EXPECT_THROW(await(std::move(updating)), ScopeChangedError);
    await(controller.refresh()); // adopts the new scope
    // The scope joins origin and user number with a colon. No read is scripted for the new
    // account, so its settings stay empty: neither version 1 nor the late version 2 carries over.
    EXPECT_EQ(controller.snapshot().scope, u"https://api.test:200002"_s);
    EXPECT_EQ(controller.snapshot().settings, std::nullopt);
}

// Hidden is the answer whenever the state is in doubt: before the first read, during a save and
// after signing out. Only held settings that say false give false.
TEST_F(PrivateModeControllerTest, MessageDetailsStayHiddenUntilKnownToBeShown) {
    EXPECT_TRUE(controller.messageDetailsHiddenNow());
    readVersion(1, true);
    EXPECT_TRUE(controller.messageDetailsHiddenNow());
    readVersion(2, false);
    EXPECT_FALSE(controller.messageDetailsHiddenNow());

    api.gate = Deferred<>();
    api.updates.push_back(gives(settings(3, false)));
    PrivateModePatch patch;
    patch.socialHidden = false;
    auto saving = controller.update(patch);
    // The patch touches only socialHidden and the held value is false, yet details count as hidden
    // until the save is answered.
    EXPECT_TRUE(controller.messageDetailsHiddenNow());
    api.gate->resolve();
    await(std::move(saving));
    EXPECT_FALSE(controller.messageDetailsHiddenNow());

    account.reset(); // signed out: nothing is known
    EXPECT_TRUE(controller.messageDetailsHiddenNow());
}

// Two reads of one island share a single API call while the first is waiting. The scripted island
// flag is true, which blocks oyster there with the reason Partner.
TEST_F(PrivateModeControllerTest, IslandReadsJoinAndInvalidationDropsALateAnswer) {
    readVersion(1);
    api.gate = Deferred<>();
    auto first = controller.refreshIsland(u"s1"_s);
    auto second = controller.refreshIsland(u"s1"_s);
    EXPECT_EQ(api.islandCalls, 1);
    api.gate->resolve();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(controller.snapshot().islands.value(u"s1"_s), true);
    EXPECT_FALSE(controller.oysterAllowedNow(u"s1"_s));
    EXPECT_EQ(controller.oysterPrivacyBlockReason(u"s1"_s), OysterBlockReason::Partner);

    // The earlier gate is already resolved and would hold nothing, so a new one is set.
    // Invalidating s2 mid-read lets the call finish without an error, but its answer is not
    // stored.
    api.gate = Deferred<>();
    auto late = controller.refreshIsland(u"s2"_s);
    controller.invalidateIsland(u"s2"_s);
    EXPECT_EQ(controller.snapshot().invalidatedSpaceNo, u"s2"_s);
    api.gate->resolve();
    await(std::move(late));
    EXPECT_FALSE(controller.snapshot().islands.contains(u"s2"_s));
}

} // namespace
} // namespace plix
