#pragma once

#include "core/errors/error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace plix {

// Named secrets (the session's tokens) kept per service, where the service is
// the API origin. Operations of one store take effect in call order. Failures
// throw StorageError; secret values never appear in errors or logs.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret `name` of `service`, or nullopt when none is stored.
    virtual QCoro::Task<std::optional<QString>> read(QString service, QString name) = 0;
    virtual QCoro::Task<> write(QString service, QString name, QString secret) = 0;
    // Removing a missing secret is not an error.
    virtual QCoro::Task<> remove(QString service, QString name) = 0;
};

// No system secret service answered: none is running, none is installed, or
// it did not answer in time.
class SecretServiceUnavailableError : public StorageError {
public:
    explicit SecretServiceUnavailableError(QString message);
};

} // namespace plix
