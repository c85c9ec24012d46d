/*
 * Holds the launch configuration of the served user, taken first from the cache and then from the
 * network. followAuth() starts sync() and activation of the application starts refreshSettings();
 * both update state_, hand the settings to the display locale store and emit changed(). Each notes
 * generation_ before it waits and drops an answer that arrives after the user has changed.
 */
#include "core/launch/launch_store.h"

#include "core/env/debug_access.h"
#include "core/http/app_activity.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_api.h"
#include "core/schema/schema.h"
#include "core/storage/key_value_store.h"
#include "core/time/clock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Failures are dropped: the next answer writes the cache again.
QCoro::Task<> saveQuietly(KeyValueStore &storage, QString key, QJsonObject config) {
    // The key and the configuration are held by value for the whole write; the storage is only
    // referenced and must outlive it.
    try {
        auto saving = storage.set(key, QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
        co_await std::move(saving);
    } catch (const std::exception &) {
    }
}

} // namespace

QString LaunchStore::cacheKey(const std::optional<QString> &userNo) {
    return kCachePrefix + userNo.value_or(u"anon"_s);
}

// The fetch lambda copies api out of deps_, so deps_ must stay declared before settingsFetch_. The
// owner joins origin and user with a newline; a signed-out client has an empty user part.
LaunchStore::LaunchStore(LaunchStoreDeps deps, QObject *parent)
    : QObject(parent),
      deps_(std::move(deps)),
      settingsFetch_([api = deps_.api](AbortSignal signal) { return api->getSettings(std::move(signal)); },
                     [this] { return deps_.apiOrigin() + u'\n' + state_.userId.value_or(QString()); }) {
    Q_ASSERT(deps_.api && deps_.storage && deps_.clock && deps_.displayLocale && deps_.apiOrigin);
}

LaunchStore::~LaunchStore() = default;

void LaunchStore::applyFlags(const QJsonObject &settings) {
    const ContentShareSettings share = readContentShareSettings(settings);
    state_.contentShareEnabled = share.enabled;
    state_.contentShareExternalEnabled = share.externalEnabled;
    const bool supported = deps_.groupRecruitmentSupported && deps_.groupRecruitmentSupported();
    // Needs state_.userId to be set already: a signed-out client gets false whatever the settings
    // say.
    state_.groupRecruitmentEnabled = state_.userId && groupRecruitmentFromSettings(settings, supported);
}

QCoro::Task<> LaunchStore::sync(std::optional<QString> userNo) {
    QPointer<LaunchStore> self(this);
    // bound_ lets a first signed-out call through, although its empty user equals the initial
    // state. A repeated call for the same user skips the reset but still fetches again.
    if (!bound_ || userNo != state_.userId) {
        bound_ = true;
        // A counter also tells two visits of one user apart: going from A to B and back gives 1,
        // 2, 3, so an answer from the first visit is dropped.
        ++generation_;
        state_ = LaunchSnapshot{};
        state_.userId = userNo;
        // Detached: its reset happens now, the stored mode follows.
        deps_.displayLocale->switchAccount(userNo);
        emit changed();
    }
    const quint64 generation = generation_;
    KeyValueStore &storage = *deps_.storage;
    const QString key = cacheKey(userNo);

    try {
        auto reading = storage.get(key);
        const std::optional<QString> cached = co_await std::move(reading);
        // self is tested first because serves() reads a member. A configuration already held is
        // never replaced by the cached one, which may be older.
        if (self && serves(generation) && !state_.result && cached) {
            state_.result = schema::parseJson(cached->toUtf8(), readLaunchConfig);
            // Cached settings cannot open the language switch, and applyFlags() is not called, so
            // sharing and group recruitment wait for a network answer.
            deps_.displayLocale->applyLaunchSetting(state_.settings(), {.adoptMode = false, .trustGate = false});
            emit changed();
        }
    } catch (const std::exception &) {
        // An unreadable or unparsable cache is ignored.
    }
    if (!self || !serves(generation))
        co_return;

    // Read before the request goes out, so a language the user picks while it is under way has a
    // later time and is kept.
    const qint64 requestedAt = deps_.clock->monotonicMs();
    try {
        auto fetching = deps_.api->getLaunch();
        LaunchConfig config = co_await std::move(fetching);
        if (!self || !serves(generation))
            co_return;
        // Assigned first because settings() reads from it; the flags follow before changed(), so
        // listeners find them up to date.
        state_.result = config;
        state_.fresh = true;
        const QJsonObject settings = state_.settings();
        applyFlags(settings);
        deps_.displayLocale->applyLaunchSetting(settings, {.requestedAt = requestedAt});
        if (deps_.debugAccess)
            deps_.debugAccess->applyLaunchFlag(readDebugEntryFlag(settings));
        emit changed();
        auto saving = saveQuietly(storage, key, config.json);
        co_await std::move(saving);
    } catch (const std::exception &) {
        // Offline or refused: the cached configuration stays.
    }
}

QCoro::Task<> LaunchStore::refreshSettings(AbortSignal signal) {
    QPointer<LaunchStore> self(this);
    const std::optional<QString> userNo = state_.userId;
    const qint64 now = deps_.clock->monotonicMs();
    // After a refresh at 5000, a call at 24999 returns here and one at 25000 goes on. Only the
    // latest user's mark is kept, so a refresh for another user in between lifts the limit.
    if (lastRefresh_ && lastRefresh_->userNo == userNo && now - lastRefresh_->atMs < kLaunchSettingsThrottleMs)
        co_return;
    // Set before the fetch, so a failed or cancelled refresh uses up the interval too.
    lastRefresh_ = RefreshMark{userNo, now};
    const quint64 generation = generation_;
    KeyValueStore &storage = *deps_.storage;
    try {
        auto fetching = fetchSettings(std::move(signal));
        const QJsonObject settings = co_await std::move(fetching);
        if (!self || !serves(generation))
            co_return;
        // With no configuration held yet, the settings go into an empty one, so the gates work
        // even if the launch request failed.
        state_.result = withSettings(state_.result.value_or(LaunchConfig{}), settings);
        applyFlags(settings);
        // A refresh may open or close the language switch but leaves the chosen mode alone.
        deps_.displayLocale->applyLaunchSetting(settings, {.adoptMode = false});
        emit changed();
        auto saving = saveQuietly(storage, cacheKey(userNo), state_.result->json);
        co_await std::move(saving);
    } catch (const std::exception &) {
        // Cancelled, offline or refused: the settings stay.
    }
}

QCoro::Task<QJsonObject> LaunchStore::fetchSettings(AbortSignal signal) {
    // In other markets each caller gets a request of its own.
    if (deps_.market == Market::Overseas)
        return settingsFetch_.fetch(std::move(signal));
    return deps_.api->getSettings(std::move(signal));
}

void LaunchStore::followAuth(bool authLoading, std::optional<QString> userNo) {
    // Nothing is remembered while loading, so the first call after it syncs even for a signed-out
    // client.
    if (authLoading || (followingAuth_ && followedUser_ == userNo))
        return;
    followingAuth_ = true;
    // Recorded before sync(), which can emit changed() at once; a listener calling back with the
    // same user then stops at the check above.
    followedUser_ = userNo;
    sync(userNo);
}

void LaunchStore::watchActivity(AppActivity &activity) {
    // Passing this as the context ends the connection when the store is destroyed.
    connect(&activity, &AppActivity::activeChanged, this, [this](bool active) {
        if (active)
            refreshSettings();
    });
}

void LaunchStore::disableContentShare() {
    if (!state_.contentShareEnabled && !state_.contentShareExternalEnabled)
        return;
    // Lasts until the next network answer is applied, which sets both flags again; the held
    // settings and the cache are not changed.
    state_.contentShareEnabled = false;
    state_.contentShareExternalEnabled = false;
    emit changed();
}

bool LaunchStore::isDockEnabledNow(bool dockTabVisible) const {
    // The plix:: prefix is needed because the member of the same name hides the free function.
    return plix::isDockEnabledNow(dockSettings(), dockTabVisible, deps_.market);
}

bool LaunchStore::isRecruitmentEnabledNow(bool dockTabVisible) const {
    return plix::isRecruitmentEnabledNow(dockSettings(), dockTabVisible, deps_.market);
}

std::optional<DockMaintenanceCopy> LaunchStore::dockMaintenanceCopy() const {
    return plix::dockMaintenanceCopy(dockSettings());
}

bool LaunchStore::friendRelationV2Enabled() const {
    return settingEnabled(state_.settings(), u"friendRelationV2"_s);
}

bool LaunchStore::splitLayoutEnabled() const {
    // While no configuration is held the settings are empty, which leaves this gate and the next
    // one open but friendRelationV2 closed.
    return plix::splitLayoutEnabled(state_.settings());
}

bool LaunchStore::lastMessageTimeEnabled() const {
    return plix::lastMessageTimeEnabled(state_.settings());
}

} // namespace plix
