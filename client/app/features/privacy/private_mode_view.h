#pragma once

#include "app/nav/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix {
class PrivateModeController;
struct PrivateModePatch;
struct PrivateModeSettings;
}

namespace plix::app {

class LocaleStore;

// The "/settings/private-mode" screen: the master switch and each
// protection, read from the controller and changed through it.
class PrivateModeView : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool withSocial READ withSocial CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool socialHidden READ socialHidden NOTIFY changed)
    Q_PROPERTY(bool oysterDisabled READ oysterDisabled NOTIFY changed)
    Q_PROPERTY(bool numberSearchDisabled READ numberSearchDisabled NOTIFY changed)
    Q_PROPERTY(bool hideMessageDetails READ hideMessageDetails NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // Both must outlive the view; `withSocial`: the market has docks.
    PrivateModeView(PrivateModeController &controller, const LocaleStore &locale, bool withSocial,
                    QObject *screen = nullptr);

    bool ready() const;
    bool failed() const;
    bool saving() const;
    bool withSocial() const { return withSocial_; }
    bool enabled() const;
    bool socialHidden() const;
    bool oysterDisabled() const;
    bool numberSearchDisabled() const;
    bool hideMessageDetails() const;
    QString errorText() const;

    // The screen opened, or Retry: read the settings again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setEnabled(bool on);
    // `name` is one of the four protection properties.
    Q_INVOKABLE void setProtection(const QString &name, bool on);

signals:
    void changed();

private:
    const PrivateModeSettings *shown() const;
    void send(PrivateModePatch patch);
    QCoro::Task<> runUpdate(PrivateModePatch patch);

    PrivateModeController &controller_;
    const LocaleStore &locale_;
    bool withSocial_;
    bool saveFailed_ = false;
};

} // namespace plix::app
