#pragma once

#include <QtCore/QString>

#include <exception>

namespace plix {

// Base of every failure the client raises. Callers branch on name() (or on a
// subclass type); message() is a short text safe to log and to show.
class Error : public std::exception {
public:
    Error(QString name, QString message);

    const QString &name() const noexcept { return name_; }
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString name_;
    QString message_;
    QByteArray what_;
};

// An operation that was aborted through its AbortSignal.
class AbortError : public Error {
public:
    explicit AbortError(QString message = QStringLiteral("The operation was aborted"));
};

// A wait that ran out of time.
class TimeoutError : public Error {
public:
    explicit TimeoutError(QString message = QStringLiteral("The operation timed out"));
};

// Work started for one account or environment whose result arrived after the
// scope changed; the result must not be applied.
class ScopeChangedError : public Error {
public:
    explicit ScopeChangedError(QString message = QStringLiteral("Request context changed"));
};

// Input (from the network, the disk or the user) that does not have the
// expected shape. `path` names the failing field, e.g. "data.items[3].title".
class ValidationError : public Error {
public:
    ValidationError(QString path, QString problem);
    const QString &path() const noexcept { return path_; }
    const QString &problem() const noexcept { return problem_; }

private:
    QString path_;
    QString problem_;
};

// The persistent stores (key-value, secrets) failed to read or write.
class StorageError : public Error {
public:
    explicit StorageError(QString message);
};

// The name and message of whatever was thrown: an Error's own; a
// std::exception's what() as the message; "Unknown error" for anything else.
struct ErrorText {
    QString name;
    QString message;
};
ErrorText describeError(const std::exception_ptr &error);

} // namespace plix
