#pragma once

#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace plix {
class Clock;
class Timer;
}

namespace plix::shell {

// The tray icon's alert: the alert and normal images take turns every 500 ms
// (the alert image first) until it is switched off, which leaves the normal
// image. Switching it on while it runs changes nothing.
class TrayBlinker final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPhaseMs = 500;

    // `showAlertImage(true)` shows the alert image, false the normal one.
    TrayBlinker(Clock &clock, std::function<void(bool)> showAlertImage, QObject *parent = nullptr);
    ~TrayBlinker() override;

    void setAlert(bool alert);
    bool blinking() const;

private:
    std::function<void(bool)> show_;
    std::unique_ptr<Timer> timer_;
    bool alertPhase_ = false;
};

} // namespace plix::shell
