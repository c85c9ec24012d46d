#pragma once

#include "core/async/abort_signal.h"
#include "core/launch/launch_config.h"
#include "core/launch/launch_settings.h"
#include "core/launch/launch_settings_fetch.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>

namespace plix {

class AppActivity;
class Clock;
class DebugAccessStore;
class DisplayLocaleStore;
class KeyValueStore;
class LaunchApi;

inline constexpr qint64 kLaunchSettingsThrottleMs = 20'000;

struct LaunchStoreDeps {
    LaunchApi *api = nullptr;                    // required
    KeyValueStore *storage = nullptr;            // required: the per-user cache
    Clock *clock = nullptr;                      // required
    DisplayLocaleStore *displayLocale = nullptr; // required
    DebugAccessStore *debugAccess = nullptr;     // optional: debugEntry.enabled goes there
    std::function<QString()> apiOrigin;          // required: with the user, who may join a settings fetch
    std::function<bool()> groupRecruitmentSupported; // default: never
    Market market = Market::Overseas;            // overseas: shared settings fetch; dock gates closed
};

// What the screens read: the last launch configuration and the flags derived
// from a network answer for the current user.
struct LaunchSnapshot {
    std::optional<LaunchConfig> result;
    bool fresh = false; // a network answer for this user was applied
    bool groupRecruitmentEnabled = false;
    bool contentShareEnabled = false;
    bool contentShareExternalEnabled = false;
    std::optional<QString> userId; // none: signed out

    QJsonObject settings() const { return settingsOf(result); }
};

// The launch configuration of the current user: fetched after start-up and
// on account changes, its settings refreshed when the application becomes
// active, cached per user, and every gate the screens read derived from it.
// Network and storage failures keep what the store had.
class LaunchStore final : public QObject {
    Q_OBJECT
public:
    static inline const QString kCachePrefix = QStringLiteral("@plix/launch_result_v1:");
    // "anon" stands for a signed-out client.
    static QString cacheKey(const std::optional<QString> &userNo);

    // The collaborators must outlive the store and its requests.
    explicit LaunchStore(LaunchStoreDeps deps, QObject *parent = nullptr);
    ~LaunchStore() override;

    const LaunchSnapshot &snapshot() const { return state_; }

    // Serves `userNo` (clearing everything at once when it is a new user),
    // adopts its cached configuration, then fetches a fresh one. An answer for
    // a user the store no longer serves is dropped.
    QCoro::Task<> sync(std::optional<QString> userNo);
    // Replaces the settings with fresh ones, at most once per 20 s per user.
    QCoro::Task<> refreshSettings(AbortSignal signal = {});
    // The settings alone: overseas, concurrent callers for one API origin and
    // user share one request (see SharedSettingsFetch).
    QCoro::Task<QJsonObject> fetchSettings(AbortSignal signal = {});

    // The start-up trigger: once the authentication status has left
    // `loading`, every change of user (signed out: none) syncs.
    void followAuth(bool authLoading, std::optional<QString> userNo);
    // Refreshes the settings whenever the application becomes active.
    void watchActivity(AppActivity &activity);
    // The service refused sharing for this account (code 48001).
    void disableContentShare();

    // Gates of the current settings.
    DockSettings dockSettings() const { return readDockSettings(state_.settings()); }
    bool isDockEnabledNow(bool dockTabVisible) const;
    bool isRecruitmentEnabledNow(bool dockTabVisible) const;
    std::optional<DockMaintenanceCopy> dockMaintenanceCopy() const;
    bool friendRelationV2Enabled() const;
    bool splitLayoutEnabled() const;
    bool lastMessageTimeEnabled() const;

signals:
    void changed();

private:
    bool serves(quint64 generation) const { return generation == generation_; }
    void applyFlags(const QJsonObject &settings);

    LaunchStoreDeps deps_;
    SharedSettingsFetch settingsFetch_;
    LaunchSnapshot state_;
    bool bound_ = false;
    quint64 generation_ = 0; // bumps when the served user changes
    struct RefreshMark {
        std::optional<QString> userNo;
        qint64 atMs = 0;
    };
    std::optional<RefreshMark> lastRefresh_;
    bool followingAuth_ = false;
    std::optional<QString> followedUser_;
};

} // namespace plix
