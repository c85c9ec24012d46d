#pragma once

#include "core/async/lifetime.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace plix {

class Clock;
class Timer;

// The participants of one open conversation are asked for one request at a
// time: asked for while one runs, exactly one more follows once it ended, no
// sooner than kSpacingMs after the previous one started, so a burst of member
// events costs two requests, not one each. Owned by the open conversation:
// destroyed when it closes, which drops a follow-up still waiting.
class ParticipantRefresh {
public:
    static constexpr qint64 kSpacingMs = 5000;

    // `fetch` loads and stores the list; its failures are its own.
    ParticipantRefresh(Clock &clock, std::function<QCoro::Task<>()> fetch);
    ~ParticipantRefresh();

    void request();
    bool running() const { return running_; }
    // A follow-up waits for its turn.
    bool waiting() const;

private:
    QCoro::Task<> run();

    Clock &clock_;
    std::function<QCoro::Task<>()> fetch_;
    std::unique_ptr<Timer> timer_;
    bool running_ = false;
    bool again_ = false;
    qint64 lastStartMs_ = 0;
    Lifetime lifetime_; // last: aborts first
};

} // namespace plix
