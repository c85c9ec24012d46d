/*
 * Holds secrets in one hash keyed by service and name together, so the same name under two
 * services is two entries. Each operation first checks the unavailable flag; the error is thrown
 * inside the coroutine and surfaces when the task is awaited.
 */
#include "core/storage/memory_secret_store.h"

using namespace Qt::StringLiterals;

namespace plix {

void MemorySecretStore::throwIfUnavailable() const {
    if (unavailable_)
        throw SecretServiceUnavailableError(u"No secret service is available"_s);
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString service, QString name) {
    throwIfUnavailable();
    const auto it = secrets_.constFind({service, name});
    co_return it == secrets_.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemorySecretStore::write(QString service, QString name, QString secret) {
    throwIfUnavailable();
    secrets_.insert({service, name}, secret);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString service, QString name) {
    throwIfUnavailable();
    secrets_.remove({service, name});
    co_return;
}

} // namespace plix
