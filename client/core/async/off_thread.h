#pragma once

// Pure work moved off the event loop: it runs on a thread pool and its result
// comes back to the awaiting coroutine on the application's thread.

#include "core/async/deferred.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace plix {

namespace detail {

template<typename T>
QCoro::Task<T> awaitOffThread(QThreadPool *pool, std::function<T()> work) {
    if (!pool)
        co_return work();
    Deferred<T> done;
    pool->start([done, work = std::move(work)] {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        // The state is only ever settled on the application's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, value = std::move(value), error]() mutable {
                if (error)
                    done.reject(error);
                else
                    done.resolve(std::move(*value));
            },
            Qt::QueuedConnection);
    });
    co_return co_await done;
}

} // namespace detail

// Runs `work` on `pool` (on the caller's thread without one) and ends with its
// result, or rethrows what it threw. Call it from the application's thread;
// `work` must share nothing mutable with it.
template<typename Fn>
auto offThread(QThreadPool *pool, Fn work) {
    using T = std::invoke_result_t<Fn &>;
    return detail::awaitOffThread<T>(pool, std::function<T()>(std::move(work)));
}

} // namespace plix
