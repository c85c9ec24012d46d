#pragma once

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"
#include "core/async/work.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace plix {

// Runs one piece of work at a time for any number of callers: run() starts it
// when idle and otherwise joins the run in flight, and every caller of a run
// gets the same value or the same exception. A caller that comes after the run
// settled starts a new one.
//
// Each caller may pass its own AbortSignal: it then leaves with the signal's
// reason without disturbing the others. When the last caller has left, the
// work's own signal (the one handed to the factory) is aborted, and the next
// caller starts afresh instead of joining work nobody wants. Destroying the
// SingleFlight aborts the work's signal too; callers still waiting get what
// the work settles with.
template<typename T>
class SingleFlight {
public:
    SingleFlight() = default;
    SingleFlight(const SingleFlight &) = delete;
    SingleFlight &operator=(const SingleFlight &) = delete;
    ~SingleFlight() {
        if (isRunning())
            current_->work.abort();
    }

    // `factory` is called (at once, when a run starts) as f(AbortSignal) or f()
    // and returns a QCoro::Task<T>.
    template<WorkFactory F>
        requires std::is_same_v<WorkResult<F>, T>
    QCoro::Task<T> run(F factory, AbortSignal signal = {}) {
        if (!signal.aborted() && !isRunning()) {
            auto flight = std::make_shared<Flight>();
            current_ = flight;
            detail::settleFrom(flight->result, detail::Work<T>(std::move(factory)), flight->work.signal());
        }
        return join(current_, std::move(signal));
    }

    // True while a run is in flight that callers still wait for.
    bool isRunning() const {
        return current_ && !current_->result.isSettled() && !current_->work.aborted();
    }
    int waiterCount() const { return isRunning() ? current_->waiters : 0; }

private:
    struct Flight {
        Deferred<T> result;
        AbortController work;
        int waiters = 0;
    };

    class Membership {
    public:
        explicit Membership(std::shared_ptr<Flight> flight) : flight_(std::move(flight)) { ++flight_->waiters; }
        Membership(const Membership &) = delete;
        Membership &operator=(const Membership &) = delete;
        ~Membership() {
            if (--flight_->waiters == 0 && !flight_->result.isSettled())
                flight_->work.abort();
        }

    private:
        std::shared_ptr<Flight> flight_;
    };

    static QCoro::Task<T> join(std::shared_ptr<Flight> flight, AbortSignal signal) {
        signal.throwIfAborted();
        Membership member(flight);
        co_return co_await flight->result.wait(std::move(signal));
    }

    std::shared_ptr<Flight> current_;
};

} // namespace plix
