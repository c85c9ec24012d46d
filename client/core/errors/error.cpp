/*
 * Builds the name and message texts of the error types and turns a caught exception of unknown
 * type back into such a pair.
 */
#include "core/errors/error.h"

namespace plix {

// what_ reads the members, not the moved-from parameters, so name_ and message_ must stay declared
// before it.
Error::Error(QString name, QString message)
    : name_(std::move(name)), message_(std::move(message)), what_((name_ + QStringLiteral(": ") + message_).toUtf8()) {}

AbortError::AbortError(QString message) : Error(QStringLiteral("AbortError"), std::move(message)) {}

TimeoutError::TimeoutError(QString message) : Error(QStringLiteral("TimeoutError"), std::move(message)) {}

ScopeChangedError::ScopeChangedError(QString message)
    : Error(QStringLiteral("ScopeChangedError"), std::move(message)) {}

// The base copies both texts before the members take them. An empty path reads as "value" in the
// message, while path() stays empty.
ValidationError::ValidationError(QString path, QString problem)
    : Error(QStringLiteral("ValidationError"), (path.isEmpty() ? QStringLiteral("value") : path) + QStringLiteral(": ") + problem),
      path_(std::move(path)), problem_(std::move(problem)) {}

StorageError::StorageError(QString message) : Error(QStringLiteral("StorageError"), std::move(message)) {}

// Needs a non-null pointer, as std::rethrow_exception does.
ErrorText describeError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return {e.name(), e.message()};
    } catch (const std::exception &e) {
        return {QStringLiteral("Error"), QString::fromUtf8(e.what())};
    } catch (...) {
    }
    return {QStringLiteral("Error"), QStringLiteral("Unknown error")};
}

} // namespace plix
