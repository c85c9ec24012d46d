#pragma once

#include "core/storage/secret_store.h"

#include <QtCore/QHash>
#include <QtCore/QPair>

namespace plix {

// Secrets in memory for tests. Every operation completes before it returns.
// setUnavailable() makes it behave like a keychain with no secret service.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString service, QString name) override;
    QCoro::Task<> write(QString service, QString name, QString secret) override;
    QCoro::Task<> remove(QString service, QString name) override;

    // While true, every operation throws SecretServiceUnavailableError.
    void setUnavailable(bool unavailable) { unavailable_ = unavailable; }
    // Number of secrets stored, for assertions.
    qsizetype size() const { return secrets_.size(); }

private:
    void throwIfUnavailable() const;

    QHash<QPair<QString, QString>, QString> secrets_;
    bool unavailable_ = false;
};

} // namespace plix
