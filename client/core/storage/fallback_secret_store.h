#pragma once

#include "core/storage/secret_store.h"
#include "core/async/serial_queue.h"

#include <memory>

namespace plix {

// Keeps secrets in the system keychain and, once it finds no secret service
// there (none running, none installed, no answer in time), in the fallback
// file store for the rest of the run, logging one warning per process. A
// keychain that answers but will not store (locked, refusing) sends just that
// write to the file, so signing in never fails for want of a keychain.
//
// A secret in the file always wins over the keychain's: it is only there when
// it was written while the keychain was unavailable, and every keychain write
// removes the file's copy afterwards. So tokens saved during a run without a
// secret service are still found when the next run has one, and a keychain
// write that finished late, after its time-out, cannot shadow a newer secret.
class FallbackSecretStore final : public SecretStore {
public:
    FallbackSecretStore(std::shared_ptr<SecretStore> keychain, std::shared_ptr<SecretStore> file);

    QCoro::Task<std::optional<QString>> read(QString service, QString name) override;
    QCoro::Task<> write(QString service, QString name, QString secret) override;
    QCoro::Task<> remove(QString service, QString name) override;

    // Whether secrets now go to the file.
    bool usesFallback() const { return state_->fallback; }
    // Whether this process has logged its warning about the fallback.
    static bool hasWarned();

private:
    struct State {
        std::shared_ptr<SecretStore> keychain;
        std::shared_ptr<SecretStore> file;
        bool fallback = false;
        SerialQueue queue; // a read, write or remove spans two stores: one at a time

        void fallBack(const SecretServiceUnavailableError &error);
        static void warnOnce(const StorageError &error);
    };

    static QCoro::Task<std::optional<QString>> readIn(std::shared_ptr<State> state, QString service, QString name);
    static QCoro::Task<> writeIn(std::shared_ptr<State> state, QString service, QString name, QString secret);
    static QCoro::Task<> removeIn(std::shared_ptr<State> state, QString service, QString name);

    std::shared_ptr<State> state_;
};

} // namespace plix
