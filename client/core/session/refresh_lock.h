#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>

namespace plix {

class Clock;

// Held while one process refreshes the session of a profile that several
// processes share (the desktop client, plix-cli), so that the refresh token
// is used once: a process that waited finds the newer tokens in the store.
class SessionRefreshLock {
public:
    class Held {
    public:
        virtual ~Held() = default;
    };

    virtual ~SessionRefreshLock() = default;
    // Waits for the lock within its limit; nullptr when it could not be had
    // (the caller then refreshes without it). Releasing is destroying it.
    virtual QCoro::Task<std::unique_ptr<Held>> acquire() = 0;
    // The wall clock by which tokens found in the store count as still fresh.
    virtual qint64 wallMs() const = 0;
};

// A lock file in the profile folder, tried every few milliseconds on `clock`
// for up to `waitMs`. A lock left by a process that is gone is taken over.
std::unique_ptr<SessionRefreshLock> createProfileRefreshLock(QString profileDir, Clock &clock,
                                                            qint64 waitMs = 65'000);

} // namespace plix
