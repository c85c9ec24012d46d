#pragma once

#include <QtCore/QObject>

#include <memory>

namespace plix {

// A timer created by a Clock. It fires `timeout` on the event loop; destroying
// it stops it. Production code never uses QTimer directly, so that tests can
// drive every timing rule through ManualClock.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
    virtual bool isSingleShot() const = 0;

signals:
    void timeout();
};

// Time source and timer factory injected into every object with timing logic.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds on a steady clock with an arbitrary origin; never goes back.
    virtual qint64 monotonicMs() const = 0;
    // Milliseconds since the Unix epoch; may jump.
    virtual qint64 wallMs() const = 0;
    // A new stopped, single-shot timer owned by the caller.
    virtual std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) = 0;
};

// The real clock: QElapsedTimer, QDateTime and QTimer.
class SystemClock final : public Clock {
public:
    SystemClock();
    qint64 monotonicMs() const override;
    qint64 wallMs() const override;
    std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) override;

    // One process-wide instance for the composition root.
    static SystemClock &instance();

private:
    qint64 origin_ = 0;
};

} // namespace plix
