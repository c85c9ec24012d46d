#pragma once

#include "core/storage/secret_store.h"
#include "core/async/serial_queue.h"
#include "core/time/clock.h"

#include <memory>

namespace plix {

// Secrets in the desktop's secret service through QtKeychain. Every job has
// a time limit; a job that runs out of time, or finds no secret service,
// throws SecretServiceUnavailableError. A user's refusal or another failure
// of a running service throws StorageError. Never falls back to a plain-text
// store of its own.
class KeychainSecretStore final : public SecretStore {
public:
    static constexpr qint64 defaultTimeoutMs = 5000;

    explicit KeychainSecretStore(Clock &clock, qint64 timeoutMs = defaultTimeoutMs);

    QCoro::Task<std::optional<QString>> read(QString service, QString name) override;
    QCoro::Task<> write(QString service, QString name, QString secret) override;
    QCoro::Task<> remove(QString service, QString name) override;

private:
    // Shared with running operations, which may outlive the store while a job
    // finishes or times out.
    struct State {
        Clock &clock;
        qint64 timeoutMs;
        SerialQueue queue;
    };

    static QCoro::Task<std::optional<QString>> readIn(std::shared_ptr<State> state, QString service, QString name);
    static QCoro::Task<> writeIn(std::shared_ptr<State> state, QString service, QString name, QString secret);
    static QCoro::Task<> removeIn(std::shared_ptr<State> state, QString service, QString name);

    std::shared_ptr<State> state_;
};

} // namespace plix
