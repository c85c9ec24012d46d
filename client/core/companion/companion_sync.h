#pragma once

#include "core/async/lifetime.h"
#include "core/companion/companion_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <memory>

namespace plix {

class Clock;
class CompanionStore;
class Timer;

// When the companion refreshes: the change signal, the line becoming ready,
// the network's return, the application becoming active, every 30 s while
// active, and retries of a retryable failure with a growing back-off (at most
// six; then only a return to the root screen starts them again).
class CompanionSync final : public QObject {
    Q_OBJECT
public:
    CompanionSync(CompanionStore &store, Clock &clock, QObject *parent = nullptr);
    ~CompanionSync() override;

    // A new account (or none): the store is switched and, signed in, refreshed.
    void setAccount(const QString &userNo, const QString &baseUrl);
    void changeSignal();
    void realtimeReady();
    void networkRecovered();
    void setActive(bool active);
    void returnedToRoot();

    int retries() const { return retries_; }
    bool retriesExhausted() const;
    bool retryArmed() const;

private:
    void refreshNow(bool realtime);
    QCoro::Task<> run(bool realtime);
    void afterRefresh();
    void armRetry();
    void tick();

    CompanionStore &store_;
    Clock &clock_;
    std::unique_ptr<Timer> periodic_;
    std::unique_ptr<Timer> retry_;
    bool active_ = false;
    bool signedIn_ = false;
    int retries_ = 0;
    Lifetime lifetime_;
};

} // namespace plix
