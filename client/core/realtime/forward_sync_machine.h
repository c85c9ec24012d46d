#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class Timer;

struct ForwardSyncRecovery {
    QString trigger;
    int attempts = 0;
    qint64 elapsedMs = 0;
};

struct ForwardSyncAbandonment {
    QString reason;
    int attempts = 0;
    qint64 elapsedMs = 0;
    std::exception_ptr lastError;
};

struct ForwardSyncOptions {
    // One attempt; it fails by throwing.
    std::function<QCoro::Task<>(QString trigger, int attempt)> run;
    // Asked before each retry; a retry that may not run waits another step.
    std::function<bool()> canAttempt;
    // Consecutive failures after which the machine gives up ("cap").
    std::optional<int> maxAttempts;
    std::function<void(const ForwardSyncRecovery &)> onRecovered;
    std::function<void(const ForwardSyncAbandonment &)> onAbandoned;
    Clock *clock = nullptr;
    // An attempt still running after this long counts as failed.
    qint64 attemptTimeoutMs = 120'000;
};

// The n-th retry delay: 1, 2, 4, 8, 16, then 30 s (n clamped to the table).
qint64 forwardSyncBackoffMs(int n);

// Runs a resynchronisation until it succeeds: one attempt at a time, triggers
// during an attempt merged into one follow-up, failures retried with back-off
// up to a cap. "poll" triggers are weak: they never pile up and are ignored
// once capped, until a stronger trigger arrives.
class ForwardSyncMachine : public QObject {
public:
    explicit ForwardSyncMachine(ForwardSyncOptions options);
    ~ForwardSyncMachine() override;

    void trigger(const QString &trigger);
    void retryNow();
    // Gives up the current round: an attempt in flight is ignored when it ends.
    void cancel(const QString &reason);
    // Cancels and ignores everything from now on.
    void stop(const QString &reason);
    void setMaxAttempts(std::optional<int> maxAttempts) { options_.maxAttempts = maxAttempts; }

    bool isRunning() const { return running_; }
    bool isPending() const { return pending_; }
    bool isCapped() const { return capped_; }
    int failures() const { return failures_; }

private:
    void startAttempt(const QString &trigger, int attempt);
    QCoro::Task<> runAttempt(QString trigger, int attempt, quint64 epoch);
    void attemptSucceeded(const QString &trigger);
    void attemptFailed(std::exception_ptr error, const QString &trigger);
    void scheduleRetry();
    void retryTimerFired();

    ForwardSyncOptions options_;
    Clock &clock_;
    std::unique_ptr<Timer> retryTimer_;
    bool running_ = false;
    bool pending_ = false;
    bool capped_ = false;
    bool stopped_ = false;
    QString lastTrigger_;
    int failures_ = 0;
    std::optional<qint64> firstFailureMs_;
    std::exception_ptr lastError_;
    int backoffIndex_ = 0;
    quint64 epoch_ = 0;
};

std::unique_ptr<ForwardSyncMachine> createForwardSyncMachine(ForwardSyncOptions options);

} // namespace plix
