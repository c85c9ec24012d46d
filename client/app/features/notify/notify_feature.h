#pragma once

#include "app/root/feature.h"
#include "core/notify/desktop_alerts.h"

#include <QtCore/QObject>

#include <memory>

namespace plix {
class CompanionNotifications;
class MessageNotifier;
class MessageSoundSetting;
}

namespace plix::app {

class InboxFeature;
class PrivacyFeature;
struct AppServices;

// Desktop notifications, the badge, the sound and the tray's list: the
// notifier fed by the conversation list, private mode, the signed-in account
// and the window's focus. Quiet until the shell hands it the desktop; the
// "New message sound" row shows only then.
class NotifyFeature final : public QObject, public Feature {
    Q_OBJECT
    Q_PROPERTY(bool onDesktop READ onDesktop NOTIFY desktopChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled WRITE setSoundEnabled NOTIFY soundChanged)
public:
    NotifyFeature(AppServices &services, InboxFeature &inbox, PrivacyFeature &privacy);
    ~NotifyFeature() override;

    void mount() override;

    MessageNotifier &notifier() const;
    // The desktop side (null: none); it must outlive the feature or be unset first.
    void setDesktop(DesktopAlerts *desktop);
    bool onDesktop() const { return desktop_ != nullptr; }
    void setCompanion(CompanionNotifications *companion);
    // Keyboard focus of the main window: only then do new messages stay quiet.
    void setWindowFocused(bool focused);

    bool soundEnabled() const;
    void setSoundEnabled(bool enabled);

    // "origin|userNo" of the signed-in account, or empty.
    QString currentScope() const;
    // A notification was clicked: its conversation opens when it belongs to
    // the signed-in account, unless that screen is already on top. False
    // when it was ignored.
    bool openFromNotification(const NotificationRoute &route, const QString &scope);

signals:
    void desktopChanged();
    void soundChanged();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    DesktopAlerts *desktop_ = nullptr;
};

} // namespace plix::app
