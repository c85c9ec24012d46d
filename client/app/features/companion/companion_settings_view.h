#pragma once

#include "app/nav/screen_view_model.h"

#include <QCoro/QCoroTask>

namespace plix {
class CompanionStore;
}

namespace plix::app {

class AlertHost;
class LocaleStore;
class ToastHost;

// The companion's settings screen: mute and unmute, and clearing the
// history after a confirmation. Taps while a change runs are ignored.
class CompanionSettingsView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    struct Deps {
        CompanionStore *store = nullptr;
        AlertHost *alerts = nullptr;
        ToastHost *toasts = nullptr;
        LocaleStore *locale = nullptr;
    };
    CompanionSettingsView(Deps deps, QObject *screen);

    bool available() const;
    bool muted() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void clearHistory();

    QCoro::Task<> runToggleMute();
    QCoro::Task<> runClearHistory();

signals:
    void changed();

private:
    QString conversationId() const;
    QString text(const char *key) const;

    Deps deps_;
    bool busy_ = false;
};

} // namespace plix::app
