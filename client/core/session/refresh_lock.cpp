/*
 * Lets processes that share a profile folder take turns at refreshing, through a lock file in that
 * folder. acquire polls the file and hands out a Held that owns it, and destroying that object
 * releases the lock. Giving up yields nullptr, not an exception. The wait runs on the monotonic
 * clock, so changing the system time does not stretch it.
 */
#include "core/session/refresh_lock.h"

#include "core/async/sleep.h"
#include "core/logging/categories.h"
#include "core/time/clock.h"

#include <QtCore/QLockFile>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qint64 kPollMs = 20;

class HeldLockFile final : public SessionRefreshLock::Held {
public:
    explicit HeldLockFile(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}

private:
    std::unique_ptr<QLockFile> file_; // unlocks when destroyed
};

class ProfileRefreshLock final : public SessionRefreshLock {
public:
    ProfileRefreshLock(QString path, Clock &clock, qint64 waitMs)
        : path_(std::move(path)), clock_(clock), waitMs_(waitMs) {}

    QCoro::Task<std::unique_ptr<Held>> acquire() override {
        // Copies: the lock object may go while this waits.
        return acquireIn(path_, clock_, waitMs_);
    }

    qint64 wallMs() const override { return clock_.wallMs(); }

private:
    // Static, so the suspended coroutine holds no pointer to the lock object; the clock is still a
    // reference and must outlive the wait.
    static QCoro::Task<std::unique_ptr<Held>> acquireIn(QString path, Clock &clock, qint64 waitMs) {
        auto file = std::make_unique<QLockFile>(path);
        // Stale only when its process is gone: a slow refresh keeps it.
        file->setStaleLockTime(0);
        const qint64 deadline = clock.monotonicMs() + waitMs;
        // Never a blocking wait: the event loop goes on meanwhile.
        while (!file->tryLock(0)) {
            // LockFailedError means another holder has the file, so only that is retried. The
            // deadline is checked after a failed try, so a wait of 0 still makes one attempt.
            if (file->error() != QLockFile::LockFailedError || clock.monotonicMs() >= deadline) {
                qCWarning(lcSession, "could not take the profile's refresh lock; refreshing without it");
                co_return std::unique_ptr<Held>();
            }
            co_await sleepFor(clock, kPollMs);
        }
        co_return std::unique_ptr<Held>(std::make_unique<HeldLockFile>(std::move(file)));
    }

    QString path_;
    Clock &clock_;
    qint64 waitMs_;
};

} // namespace

std::unique_ptr<SessionRefreshLock> createProfileRefreshLock(QString profileDir, Clock &clock, qint64 waitMs) {
    return std::make_unique<ProfileRefreshLock>(profileDir + u"/session-refresh.lock"_s, clock, waitMs);
}

} // namespace plix
