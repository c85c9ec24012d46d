#pragma once

// Shared plumbing of the helpers that start work from a factory: a factory is
// called either with the work's AbortSignal or with nothing, and returns a
// QCoro::Task.

#include "core/async/abort_signal.h"
#include "core/async/deferred.h"

#include <QCoro/QCoroTask>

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

// Runs the factory's work and settles `target` with its outcome, including an
// exception thrown by the factory itself. A target settled meanwhile (a
// time-out, an abort) makes the late outcome a no-op.
template<typename T, typename F>
QCoro::Task<> settleFrom(Deferred<T> target, F factory, AbortSignal signal) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await invokeWork(factory, signal);
            target.resolve();
        } else {
            target.resolve(co_await invokeWork(factory, signal));
        }
    } catch (...) {
        target.reject(std::current_exception());
    }
}

} // namespace detail

} // namespace plix
