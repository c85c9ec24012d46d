#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class HttpClient;
class Timer;

// The account's notification preferences (GET/PUT /api/me/notification-settings).
struct NotificationPreferences {
    bool imMessageEnabled = true;
    bool friendEnabled = true;
    bool desktopMutePhoneEnabled = false;
    bool dockEnabled = true;
    bool dockTabVisible = true;
    bool operator==(const NotificationPreferences &) const = default;
};

enum class NotificationPreference { ImMessage, Friend, DesktopMutePhone, Dock, DockTabVisible };

NotificationPreferences readNotificationPreferences(const QJsonValue &value);

// The settings page "Notifications": one load, then one change at a time.
// A change shows at once, the PUT carries only that key, the switches are
// disabled when the answer takes longer than 250 ms, and a failure puts the
// previous values back.
class NotificationPreferencesStore final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDisableAfterMs = 250;

    enum class Notice {
        None,
        SavedNeedsSystemPermission, // "Preference saved. Turn on system notifications to receive these alerts."
        SaveFailed,                 // "Couldn't save. Give it another try."
    };

    // `http` and `clock` must outlive the store. `systemPermissionOff` says
    // whether the system notification permission is known to be off.
    NotificationPreferencesStore(HttpClient &http, Clock &clock, std::function<bool()> systemPermissionOff,
                                 QObject *parent = nullptr);
    ~NotificationPreferencesStore() override;

    bool loading() const { return loading_; }
    bool loadFailed() const { return loadFailed_; } // "Couldn't load your notification settings. Check your connection."
    bool saving() const { return saving_; }
    bool switchesDisabled() const { return disabled_; }
    Notice notice() const { return notice_; }
    const std::optional<NotificationPreferences> &preferences() const { return preferences_; }

    QCoro::Task<> load();
    // Another account signed in: forget what was loaded, so none of it shows
    // before the next load. Answers still in flight belong to the old
    // account's scope, which the HTTP client refuses.
    void clear();
    // Ignored while another change is in flight or before a load.
    QCoro::Task<> set(NotificationPreference which, bool value);

signals:
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<NotificationPreferencesStore> self);
    static QCoro::Task<> runSet(QPointer<NotificationPreferencesStore> self, NotificationPreference which,
                                bool value);

    HttpClient &http_;
    std::function<bool()> systemPermissionOff_;
    std::unique_ptr<Timer> slowAnswer_;
    std::optional<NotificationPreferences> preferences_;
    bool loading_ = false;
    bool loadFailed_ = false;
    bool saving_ = false;
    bool disabled_ = false;
    Notice notice_ = Notice::None;
};

} // namespace plix
