#pragma once

// Runs a pure, blocking function (decoding, encoding, file reading) on a
// thread pool and resumes the awaiting coroutine on the caller's event loop.

#include "core/async/deferred.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

#include <functional>

namespace plix {

// `work` shares nothing mutable with the caller. The application object
// receives the result, so it must live on the awaiting thread (the GUI one).
template<typename T>
QCoro::Task<T> runOnPool(QThreadPool &pool, std::function<T()> work) {
    Deferred<T> result;
    pool.start([result, work = std::move(work)]() mutable {
        std::exception_ptr error;
        std::optional<T> value;
        try {
            value = work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [result, error, value = std::move(value)]() mutable {
                if (error)
                    result.reject(error);
                else
                    result.resolve(std::move(*value));
            },
            Qt::QueuedConnection);
    });
    co_return co_await result;
}

} // namespace plix
