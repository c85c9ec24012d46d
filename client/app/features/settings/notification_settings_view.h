#pragma once

#include "app/nav/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix {
class NotificationPreferencesStore;
}

namespace plix::app {

class AlertHost;
class LocaleStore;
class ToastHost;

// The "/settings/notifications" screen: the account's notification
// switches, read from the store and changed through it. A failed save is an
// alert; a save that needs the system permission is a toast.
class NotificationSettingsView : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool switchesEnabled READ switchesEnabled NOTIFY changed)
    Q_PROPERTY(bool withDocks READ withDocks CONSTANT)
    Q_PROPERTY(bool messages READ messages NOTIFY changed)
    Q_PROPERTY(bool friends READ friends NOTIFY changed)
    Q_PROPERTY(bool docks READ docks NOTIFY changed)
    Q_PROPERTY(bool mutePhone READ mutePhone NOTIFY changed)

public:
    // All must outlive the view; `withDocks`: the market has docks.
    NotificationSettingsView(NotificationPreferencesStore &store, const LocaleStore &locale, AlertHost &alerts,
                             ToastHost &toasts, bool withDocks, QObject *screen = nullptr);

    bool loading() const;
    bool loadFailed() const;
    bool ready() const;
    bool switchesEnabled() const;
    bool withDocks() const { return withDocks_; }
    bool messages() const;
    bool friends() const;
    bool docks() const;
    bool mutePhone() const;

    // The screen opened, or Retry.
    Q_INVOKABLE void refresh();
    // `name` is "messages", "friends", "docks" or "mutePhone".
    Q_INVOKABLE void set(const QString &name, bool on);

signals:
    void changed();

private:
    void showNotice();
    QCoro::Task<> alertSaveFailed();

    NotificationPreferencesStore &store_;
    const LocaleStore &locale_;
    AlertHost &alerts_;
    ToastHost &toasts_;
    bool withDocks_;
    int shownNotice_ = 0;
};

} // namespace plix::app
