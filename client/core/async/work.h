#pragma once

// Shared plumbing of the helpers that start work from a factory: a factory is
// called either with the work's AbortSignal or with nothing, and returns a
// QCoro::Task.

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <type_traits>

namespace plix {

namespace detail {

template<typename F>
decltype(auto) invokeWork(F &factory, const AbortSignal &signal) {
    if constexpr (std::is_invocable_v<F &, AbortSignal>)
        return factory(signal);
    else
        return factory();
}

template<typename T>
inline constexpr bool isTask = false;
template<typename T>
inline constexpr bool isTask<QCoro::Task<T>> = true;

template<typename F>
using WorkTask = std::remove_cvref_t<decltype(invokeWork(std::declval<F &>(), std::declval<const AbortSignal &>()))>;

} // namespace detail

// A factory of work: `QCoro::Task<T> f(AbortSignal)` or `QCoro::Task<T> f()`.
template<typename F>
concept WorkFactory = (std::is_invocable_v<F &, AbortSignal> || std::is_invocable_v<F &>)
    && detail::isTask<detail::WorkTask<F>>;

template<WorkFactory F>
using WorkResult = typename detail::WorkTask<F>::value_type;

namespace detail {

// A factory with its type erased. Coroutine frames hold this rather than the
// factory itself: GCC rejects frames with members of a lambda's type when the
// coroutine is defined in a header. The factory lives as long as the frame
// that runs it, so a coroutine lambda's captures stay valid while it runs.
template<typename T>
class Work {
public:
    template<WorkFactory F>
        requires std::is_same_v<WorkResult<F>, T>
    explicit Work(F factory) : impl_(std::make_unique<Impl<F>>(std::move(factory))) {}

    QCoro::Task<T> start(const AbortSignal &signal) { return impl_->start(signal); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual QCoro::Task<T> start(const AbortSignal &signal) = 0;
    };
    template<typename F>
    struct Impl final : Base {
        explicit Impl(F f) : factory(std::move(f)) {}
        QCoro::Task<T> start(const AbortSignal &signal) override { return invokeWork(factory, signal); }
        F factory;
    };

    std::unique_ptr<Base> impl_;
};

// Runs the work and settles `target` with its outcome, including an exception
// thrown by the factory itself. A target settled meanwhile (a time-out, an
// abort) makes the late outcome a no-op.
template<typename T>
QCoro::Task<> settleFrom(Deferred<T> target, Work<T> work, AbortSignal signal) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await work.start(signal);
            target.resolve();
        } else {
            target.resolve(co_await work.start(signal));
        }
    } catch (...) {
        target.reject(std::current_exception());
    }
}

} // namespace detail

} // namespace plix
