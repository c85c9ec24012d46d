#pragma once

// Watches a running task from a synchronous test body: what it settled with,
// and whether it settled at all yet.

#include "core/errors/error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace plix::test {

template<typename T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    // Name of the plix::Error it failed with, "" while pending or on success.
    QString errorName() const { return describe(&Error::name); }
    QString errorMessage() const { return describe(&Error::message); }

private:
    QString describe(const QString &(Error::*field)() const noexcept) const {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const Error &e) {
            return (e.*field)();
        } catch (...) {
            return QStringLiteral("<not a plix::Error>");
        }
    }
};

namespace detail {
template<typename T>
QCoro::Task<> observe(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace detail

template<typename T>
std::shared_ptr<Outcome<T>> watch(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    detail::observe(std::move(task), out);
    return out;
}

} // namespace plix::test
