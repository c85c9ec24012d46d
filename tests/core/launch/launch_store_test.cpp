/*
 * Drives LaunchStore through account changes, cache reads and delayed service answers, checking
 * what the snapshot, the cache and the locale store hold at each stage. A sync clears the previous
 * user's state, reads that user's cache, asks /api/launch and applies the answer; settings alone
 * come from a second path. Tests that act while a request is open keep the pending result, call
 * answer() and await afterwards, since awaiting first would wait for an answer not yet given.
 * Others install transport.respond, which replies by itself.
 */
#include "launch_test_support.h"

#include "core/http/app_activity.h"

#include "support/qt_printers.h"

#include <QtCore/QUrlQuery>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::jsonObject;

const QString kLaunch = u"/api/launch"_s;
const QString kSettings = u"/api/launch/settings"_s;

class LaunchStoreTest : public test::LaunchFixture {};

TEST_F(LaunchStoreTest, SyncAppliesTheAnswerCachesItAndOpensItsGates) {
    auto syncing = store.sync(u"u1"_s);
    // The user changes as soon as sync is called, before the service has answered.
    EXPECT_EQ(store.snapshot().userId, u"u1"_s);
    const QJsonObject config = jsonObject(R"({
        "routerConfig": {"startUpPage": "/"}, "extra": 1,
        "settings": {"contentShare": {"enabled": true, "externalEnabled": true},
                     "debugEntry": {"enabled": true},
                     "displayLocale": {"enabled": true, "mode": "ko"},
                     "friendRelationV2": {"enabled": true},
                     "dock": {"groupRecruitmentEnabled": true}}})");
    answer(kLaunch, config);
    test::await(std::move(syncing));

    const LaunchSnapshot &s = store.snapshot();
    EXPECT_TRUE(s.fresh);
    EXPECT_EQ(s.result->json, config);
    EXPECT_TRUE(s.contentShareEnabled);
    EXPECT_TRUE(s.contentShareExternalEnabled);
    EXPECT_FALSE(s.groupRecruitmentEnabled); // not supported in this build
    EXPECT_TRUE(store.friendRelationV2Enabled());
    EXPECT_TRUE(debug.unlocked());
    EXPECT_EQ(locale.activeLocale(), u"ko-KR"_s);
    // The cache is compared as JSON with the full answer, so "extra" has to be stored along with
    // the known fields.
    EXPECT_EQ(test::jsonObject(cached(u"u1"_s).toUtf8().constData()), config);

    // value(0) gives an empty request when none was sent, so a missing request fails the version
    // check below instead of reading out of range.
    const TransportRequest request = sentTo(kLaunch).value(0);
    EXPECT_EQ(QUrlQuery(QUrl(request.url)).queryItemValue(u"appVersion"_s), u"1.11.1"_s);
    EXPECT_FALSE(request.headers.contains("X-Dock-Group-Recruitment"));
}

TEST_F(LaunchStoreTest, GroupRecruitmentNeedsSupportAndASignedInUser) {
    recruitmentSupported = true;
    const QJsonObject config = jsonObject(R"({"settings": {"dock": {"groupRecruitmentEnabled": true}}})");
    // The same answer is given twice, first signed out and then as u1. Support is on in both
    // rounds, so the user is what decides the gate.
    for (const std::optional<QString> &user : {std::optional<QString>(), std::optional<QString>(u"u1"_s)}) {
        auto syncing = store.sync(user);
        answer(kLaunch, config);
        test::await(std::move(syncing));
        EXPECT_EQ(store.snapshot().groupRecruitmentEnabled, user.has_value());
    }
    // Index 1 is the second round's request, the one made for u1.
    EXPECT_EQ(sentTo(kLaunch).value(1).headers.value("X-Dock-Group-Recruitment"), QByteArray("1"));
}

TEST_F(LaunchStoreTest, CachedConfigurationIsReadAtStartButOpensNoGateUntilTheServiceAnswers) {
    const QJsonObject config = jsonObject(R"({"settings": {
        "contentShare": {"enabled": true}, "displayLocale": {"enabled": true, "mode": "zh"}}})");
    // Prepares two independent entries, the cached configuration and the stored language mode, as
    // an earlier run would have left them.
    test::await(storage.memory.set(LaunchStore::cacheKey(u"u1"_s), QString::fromUtf8(QJsonDocument(config).toJson())));
    test::await(storage.memory.set(DisplayLocaleStore::storageKey(u"u1"_s), u"zh"_s));

    auto syncing = store.sync(u"u1"_s);
    // Checked before any answer is given, so the result can only come from the cache.
    ASSERT_TRUE(store.snapshot().result);
    EXPECT_EQ(store.snapshot().result->json, config);
    EXPECT_FALSE(store.snapshot().fresh);
    EXPECT_FALSE(store.snapshot().contentShareEnabled);
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::Zh);
    EXPECT_FALSE(locale.snapshot().enabled);
    // The stored Zh mode is restored but not applied: the cached configuration enables the locale
    // feature, yet the gate waits for a fresh answer, so the active locale stays en-US.
    EXPECT_EQ(locale.activeLocale(), u"en-US"_s);

    // The service fails: the cached configuration stays.
    answer(kLaunch, QJsonValue(), 500);
    test::await(std::move(syncing));
    EXPECT_EQ(store.snapshot().result->json, config);
    EXPECT_FALSE(store.snapshot().fresh);
}

TEST_F(LaunchStoreTest, ACacheThatDoesNotParseIsIgnored) {
    // The service refuses throughout, which leaves the cache as the only possible source of a
    // result.
    transport.respond = [](const TransportRequest &) { return test::FakeTransport::json(503, "{}"); };
    // The texts fail at different depths: not JSON at all, JSON that is not an object, and an
    // object whose settings have the wrong type.
    for (const QString &bad : {u"{not json"_s, u"[]"_s, uR"({"settings": [1]})"_s}) {
        SCOPED_TRACE(bad.toStdString());
        test::await(storage.memory.set(LaunchStore::cacheKey(std::nullopt), bad));
        // Leaving for another user makes the signed-out sync that follows a change of account, so
        // it reads the text just stored.
        test::await(store.sync(u"someone"_s)); // a new user each round
        test::await(store.sync(std::nullopt));
        EXPECT_FALSE(store.snapshot().result);
    }
    // The same steps with a valid entry do give a result, which shows that the loop above really
    // went through the cache.
    test::await(storage.memory.set(LaunchStore::cacheKey(std::nullopt), uR"({"settings": {}})"_s));
    test::await(store.sync(u"someone"_s));
    test::await(store.sync(std::nullopt));
    EXPECT_TRUE(store.snapshot().result);
}

TEST_F(LaunchStoreTest, ALateAnswerForTheCacheIsDroppedToo) {
    // Holds cache reads back until the gate resolves, so b's sync starts while a's read is still
    // open. Both reads are then released together.
    storage.holdReads = true;
    test::await(storage.memory.set(LaunchStore::cacheKey(u"a"_s), uR"({"settings": {"x": {}}})"_s));
    auto syncingA = store.sync(u"a"_s);
    auto syncingB = store.sync(u"b"_s);
    storage.gate.resolve();
    test::drainEvents();
    // a's cache holds settings, so a result here would mean that the old user's read had been
    // applied to b.
    EXPECT_FALSE(store.snapshot().result);
    EXPECT_EQ(sentTo(kLaunch).size(), 1); // only b's: a stopped after its cache read
    // One answer is enough for both syncs, because a's ended without sending a request.
    answer(kLaunch, QJsonObject());
    test::await(std::move(syncingA));
    test::await(std::move(syncingB));
}

TEST_F(LaunchStoreTest, SwitchingAccountsClearsAtOnceAndLateAnswersForTheOldOneChangeNothing) {
    const QJsonObject shared = jsonObject(R"({"settings": {"contentShare": {"enabled": true}}})");
    auto first = store.sync(u"a"_s);
    answer(kLaunch, shared);
    test::await(std::move(first));
    ASSERT_TRUE(store.snapshot().contentShareEnabled);

    // a's settings refresh is on the wire when the account changes.
    auto refreshing = store.refreshSettings();
    auto syncingB = store.sync(u"b"_s);
    // Asserted before b gets any answer: a's result and open gates have to be gone at the moment
    // of the switch.
    EXPECT_EQ(store.snapshot().userId, u"b"_s);
    EXPECT_FALSE(store.snapshot().result);
    EXPECT_FALSE(store.snapshot().contentShareEnabled);
    EXPECT_FALSE(store.snapshot().fresh);

    answer(kSettings, jsonObject(R"({"contentShare": {"enabled": true}, "late": {}})"));
    test::await(std::move(refreshing));
    EXPECT_FALSE(store.snapshot().result);
    // The late settings must not reach a's cache either, not just the snapshot now belonging to b.
    EXPECT_FALSE(cached(u"a"_s).contains(u"late"_s));

    // And a's sync answering after b's started.
    auto syncingA = store.sync(u"a"_s);
    auto syncingB2 = store.sync(u"b"_s);
    // Three launch requests are open and are answered oldest first: b's from before, then a's,
    // then b's second. The first answer belongs to the current user again and is still dropped, so
    // comparing user ids alone would not be enough; the answer has to belong to the latest sync.
    answer(kLaunch, jsonObject(R"({"settings": {}, "for": "b"})")); // started before the switch to a
    answer(kLaunch, jsonObject(R"({"settings": {"contentShare": {"enabled": true}}, "late": true})"));
    EXPECT_FALSE(store.snapshot().result);
    EXPECT_FALSE(store.snapshot().fresh);
    EXPECT_FALSE(store.snapshot().contentShareEnabled);
    EXPECT_FALSE(cached(u"a"_s).contains(u"late"_s));
    // This answers the latest sync, so its "b2" is what the snapshot shows in the end.
    answer(kLaunch, jsonObject(R"({"settings": {}, "for": "b2"})"));
    test::await(std::move(syncingA));
    test::await(std::move(syncingB));
    test::await(std::move(syncingB2));
    EXPECT_EQ(store.snapshot().userId, u"b"_s);
    EXPECT_EQ(store.snapshot().result->json.value(u"for"_s), QJsonValue(u"b2"_s));
}

TEST_F(LaunchStoreTest, SettingsRefreshIsThrottledPerUserForTwentySeconds) {
    // Replies according to the path: the settings path enables sharing and Korean, while the
    // launch path carries a router configuration and empty settings.
    transport.respond = [](const TransportRequest &request) {
        if (QUrl(request.url).path() == kSettings)
            return test::FakeTransport::ok(R"({"contentShare": {"enabled": true}, "displayLocale": {"enabled": true, "mode": "ko"}})");
        return test::FakeTransport::ok(R"({"routerConfig": {"startUpPage": "/"}, "settings": {}})");
    };
    test::await(store.sync(u"u1"_s));
    // The first refresh is sent although a sync has just finished, so a sync does not start the
    // waiting time. The second, at the same clock time, sends nothing.
    test::await(store.refreshSettings());
    test::await(store.refreshSettings());
    EXPECT_EQ(sentTo(kSettings).size(), 1);
    // Walks up to the limit: one millisecond short of it the count stays at 1, and exactly at the
    // limit the next refresh goes out.
    clock.advance(kLaunchSettingsThrottleMs - 1);
    test::await(store.refreshSettings());
    EXPECT_EQ(sentTo(kSettings).size(), 1);
    clock.advance(1);
    test::await(store.refreshSettings());
    EXPECT_EQ(sentTo(kSettings).size(), 2);

    // The settings replaced, the rest kept, the merge cached; the gate opens
    // but a refresh never adopts the server's mode.
    const LaunchSnapshot &s = store.snapshot();
    EXPECT_EQ(s.result->routerConfig->startUpPage, u"/"_s);
    EXPECT_TRUE(s.contentShareEnabled);
    EXPECT_TRUE(locale.snapshot().enabled);
    // The refreshed settings say "ko" with the feature enabled, but the mode stays System; taking
    // over the service's mode is left to a sync.
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::System);
    EXPECT_EQ(readLaunchConfig(test::jsonObject(cached(u"u1"_s).toUtf8().constData())).json, s.result->json);

    // Another user is not throttled by the first one's refresh.
    test::await(store.sync(u"u2"_s));
    test::await(store.refreshSettings());
    // The clock has not moved since u1's last refresh, so the third request shows that the waiting
    // time is kept per user.
    EXPECT_EQ(sentTo(kSettings).size(), 3);
}

TEST_F(LaunchStoreTest, ACallerLeavingTheSharedSettingsFetchDoesNotDisturbTheOthers) {
    AbortController leaving;
    // The two calls join one request, but each has its own result and only the first can be
    // cancelled through a signal.
    auto first = store.fetchSettings(leaving.signal());
    auto second = store.fetchSettings();
    ASSERT_EQ(sentTo(kSettings).size(), 1);

    leaving.abort();
    try {
        test::await(std::move(first));
        ADD_FAILURE() << "the first caller still waited";
    } catch (const LaunchSettingsCancelledError &error) {
        EXPECT_EQ(error.message(), u"Launch settings cancelled"_s);
    }
    // The request has to stay alive, because the second caller still waits for its answer.
    EXPECT_FALSE(sentTo(kSettings).value(0).signal.aborted());
    answer(kSettings, jsonObject(R"({"k": {}})"));
    EXPECT_TRUE(test::await(std::move(second)).contains(u"k"_s));

    // When every caller leaves, the request is aborted.
    AbortController a, b;
    // The earlier fetch has finished, so this one starts a new request, the second in the list,
    // and the fourth caller joins it.
    auto third = store.fetchSettings(a.signal());
    auto fourth = store.fetchSettings(b.signal());
    ASSERT_EQ(sentTo(kSettings).size(), 2);
    a.abort();
    b.abort();
    EXPECT_THROW(test::await(std::move(third)), LaunchSettingsCancelledError);
    EXPECT_THROW(test::await(std::move(fourth)), LaunchSettingsCancelledError);
    // With both callers gone nobody needs the answer. Leaving it at one abort would have kept the
    // request running, as in the first half.
    EXPECT_TRUE(sentTo(kSettings).value(1).signal.aborted());
}

TEST_F(LaunchStoreTest, ASettingsFetchForAnotherOwnerIsNotJoined) {
    auto syncing = store.sync(u"u1"_s);
    auto forU1 = store.fetchSettings();
    // The user stays u1 and only the origin changes. That is enough to make a separate request,
    // because settings from one origin must not be handed to a caller of another.
    origin = u"https://other.test"_s;
    auto forOtherOrigin = store.fetchSettings();
    EXPECT_EQ(sentTo(kSettings).size(), 2);
    // Answers go to the oldest open request first, so "u1" belongs to the call made before the
    // origin changed.
    answer(kSettings, jsonObject(R"({"who": "u1"})"));
    answer(kSettings, jsonObject(R"({"who": "other"})"));
    EXPECT_EQ(test::await(std::move(forU1)).value(u"who"_s), QJsonValue(u"u1"_s));
    EXPECT_EQ(test::await(std::move(forOtherOrigin)).value(u"who"_s), QJsonValue(u"other"_s));
    // The launch request was left open during the fetches and needs its answer before the sync can
    // be awaited.
    answer(kLaunch, QJsonObject());
    test::await(std::move(syncing));
}

TEST_F(LaunchStoreTest, ALaterUserChoiceBeatsAnOlderServerMode) {
    const QJsonObject korean = jsonObject(R"({"settings": {"displayLocale": {"enabled": true, "mode": "ko"}}})");
    auto syncing = store.sync(u"u1"_s);
    clock.advance(1);
    // With the request made at time t, this choice falls at t + 1. The answer arrives later but
    // describes the state at t, so its "ko" must not replace En.
    test::await(locale.setMode(DisplayLocaleMode::En)); // after the request was made
    answer(kLaunch, korean);
    test::await(std::move(syncing));
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::En);
    // Only the mode is held back; the answer still opens the locale gate.
    EXPECT_TRUE(locale.snapshot().enabled);
    EXPECT_EQ(locale.activeLocale(), u"en-US"_s);

    // A request made after the choice carries the service's newer view.
    clock.advance(1);
    auto again = store.sync(u"u1"_s);
    answer(kLaunch, korean);
    test::await(std::move(again));
    // This request was made at t + 2, after the choice at t + 1, so the service's mode is adopted.
    EXPECT_EQ(locale.snapshot().mode, DisplayLocaleMode::Ko);
}

// Lets a test raise activation by hand. The member is updated before the signal is emitted, so a
// receiver that asks isActive() sees the new value.
class FakeActivity final : public AppActivity {
public:
    bool active = false;
    bool isActive() const override { return active; }
    void set(bool value) {
        active = value;
        emit activeChanged(value);
    }
};

TEST_F(LaunchStoreTest, SyncFollowsTheAuthenticationStatusAndActivationRefreshes) {
    transport.respond = [](const TransportRequest &) { return test::FakeTransport::ok("{}"); };
    // While the first argument is true nothing is sent, even with no user given.
    store.followAuth(true, std::nullopt);
    EXPECT_TRUE(transport.sent.isEmpty());
    store.followAuth(false, std::nullopt);
    // Repeating the same status starts no new sync: the four calls with false cover signed out
    // twice and u1 twice, which gives two launch requests.
    store.followAuth(false, std::nullopt);
    store.followAuth(false, u"u1"_s);
    store.followAuth(false, u"u1"_s);
    test::drainEvents();
    EXPECT_EQ(sentTo(kLaunch).size(), 2);
    EXPECT_EQ(store.snapshot().userId, u"u1"_s);

    FakeActivity activity;
    store.watchActivity(activity);
    activity.set(false);
    activity.set(true);
    // Nothing from the activity signal is awaited, so the event loop is drained before the
    // settings requests are counted.
    test::drainEvents();
    EXPECT_EQ(sentTo(kSettings).size(), 1);
}

TEST_F(LaunchStoreTest, StorageFailuresAreIgnored) {
    // The failure is set before the sync starts, so storage is already failing when the cache
    // would be used. The service's answer alone has to be enough to open the gate.
    storage.memory.setFailure(u"disk gone"_s);
    auto syncing = store.sync(u"u1"_s);
    answer(kLaunch, jsonObject(R"({"settings": {"contentShare": {"enabled": true}}})"));
    test::await(std::move(syncing));
    EXPECT_TRUE(store.snapshot().fresh);
    EXPECT_TRUE(store.snapshot().contentShareEnabled);
}

TEST_F(LaunchStoreTest, ARefusedShareSwitchesSharingOff) {
    auto syncing = store.sync(u"u1"_s);
    answer(kLaunch, jsonObject(R"({"settings": {"contentShare": {"enabled": true, "externalEnabled": true}}})"));
    test::await(std::move(syncing));
    // Counting starts after the sync, so its own change signals are not included.
    int changes = 0;
    QObject::connect(&store, &LaunchStore::changed, &store, [&changes] { ++changes; });
    store.disableContentShare();
    // The second call finds sharing already off and emits nothing, which keeps the count at 1.
    store.disableContentShare();
    EXPECT_FALSE(store.snapshot().contentShareEnabled);
    EXPECT_FALSE(store.snapshot().contentShareExternalEnabled);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace plix
