#pragma once

// Helpers to drive coroutines from synchronous test bodies.

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <optional>

#include <functional>

namespace plix::test {

// Runs the event loop until `task` finishes and returns its result (or
// rethrows). Every wait has a deadline so a hung test fails instead of hanging.
template<typename T>
T await(QCoro::Task<T> &&task, int timeoutMs = 10'000) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = true;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("test await timed out");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Processes events until `predicate` holds or the deadline passes.
inline bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 10'000) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // keeps WaitForMoreEvents from blocking past the deadline
    wake.start(5);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Delivers queued events and finished coroutine continuations.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace plix::test
