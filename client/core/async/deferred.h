#pragma once

#include "core/async/abort_signal.h"
#include "core/async/resumer.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>
#include <vector>

namespace plix {

namespace detail {

// What every Deferred shares regardless of its value type.
class DeferredStateBase {
public:
    bool isSettled() const { return settled_; }
    bool isRejected() const { return settled_ && error_ != nullptr; }

    void addWaiter(Resumer *waiter) { waiters_.push_back(waiter); }
    void removeWaiter(Resumer *waiter);

protected:
    // Marks the state settled and schedules every waiter; false when it
    // already was.
    bool settle(std::exception_ptr error);
    void rethrowIfRejected() const {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    bool settled_ = false;
    std::exception_ptr error_;
    std::vector<Resumer *> waiters_;
};

template<typename T>
class DeferredState final : public DeferredStateBase {
public:
    bool resolve(T value) {
        if (isSettled())
            return false;
        value_.emplace(std::move(value));
        return settle(nullptr);
    }
    bool reject(std::exception_ptr error) { return settle(std::move(error)); }
    // Each waiter gets its own copy.
    T result() const {
        rethrowIfRejected();
        return *value_;
    }

private:
    std::optional<T> value_;
};

template<>
class DeferredState<void> final : public DeferredStateBase {
public:
    bool resolve() { return settle(nullptr); }
    bool reject(std::exception_ptr error) { return settle(std::move(error)); }
    void result() const { rethrowIfRejected(); }
};

} // namespace detail

// A promise that settles once, awaited by any number of coroutines, before or
// after it settled. Copies share one state. Waiters suspended when it settles
// resume from the event loop, never inside resolve() or reject(); a waiter
// whose frame is destroyed meanwhile is not resumed.
template<typename T = void>
class Deferred {
    using State = detail::DeferredState<T>;

public:
    using value_type = T;

    Deferred() : state_(std::make_shared<State>()) {}

    // Both return false (and change nothing) once settled.
    bool resolve()
        requires std::is_void_v<T>
    {
        return state_->resolve();
    }
    template<typename U = T>
        requires(!std::is_void_v<T> && std::is_constructible_v<T, U &&>)
    bool resolve(U &&value) {
        return state_->resolve(T(std::forward<U>(value)));
    }
    bool reject(std::exception_ptr error) { return state_->reject(std::move(error)); }
    template<std::derived_from<std::exception> E>
    bool reject(E error) {
        return reject(std::make_exception_ptr(std::move(error)));
    }

    bool isSettled() const { return state_->isSettled(); }
    bool isRejected() const { return state_->isRejected(); }

    // Waits for the outcome: the value, or the rejection rethrown.
    auto operator co_await() const { return Awaiter(state_, AbortSignal()); }

    // As co_await, but leaves early with the signal's reason when `signal`
    // aborts first (or already has).
    QCoro::Task<T> wait(AbortSignal signal) const { return waitFor(state_, std::move(signal)); }

private:
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, AbortSignal signal)
            : state_(std::move(state)), signal_(std::move(signal)) {}
        // The compiler may move an awaiter into the frame before it suspends;
        // once suspended it never moves (the state points at its resumer).
        Awaiter(Awaiter &&other) noexcept : state_(other.state_), signal_(other.signal_) {
            Q_ASSERT(!other.suspended_);
        }
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter() { state_->removeWaiter(&resumer_); }

        bool await_ready() const noexcept { return state_->isSettled() || signal_.aborted(); }
        void await_suspend(std::coroutine_handle<> handle) {
            suspended_ = true;
            resumer_.arm(handle);
            state_->addWaiter(&resumer_);
            abortSubscription_ = signal_.subscribe([this] {
                if (resumer_.wake())
                    abortedFirst_ = true;
            });
        }
        T await_resume() {
            abortSubscription_.reset();
            state_->removeWaiter(&resumer_);
            // Whichever came first wins; at await time, an aborted signal does.
            if (abortedFirst_ || (!suspended_ && signal_.aborted()))
                signal_.throwIfAborted();
            return state_->result();
        }

    private:
        std::shared_ptr<State> state_;
        AbortSignal signal_;
        detail::Resumer resumer_;
        AbortSubscription abortSubscription_;
        bool suspended_ = false;
        bool abortedFirst_ = false;
    };

    static QCoro::Task<T> waitFor(std::shared_ptr<State> state, AbortSignal signal) {
        co_return co_await Awaiter(std::move(state), std::move(signal));
    }

    std::shared_ptr<State> state_;
};

} // namespace plix
