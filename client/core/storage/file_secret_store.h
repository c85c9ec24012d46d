#pragma once

#include "core/storage/secret_store.h"
#include "core/storage/serial_worker.h"

namespace plix {

// Secrets in a JSON file ("secrets.json", 0600) in the folder given (0700):
// the place for tokens where no system secret service answers. Every change
// rewrites the file atomically. Runs on its own worker thread, in call order.
// A file that is not valid JSON is kept aside as "secrets.json.unreadable"
// and the store starts empty, so a damaged file cannot lock the user out.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(QString folder);

    QCoro::Task<std::optional<QString>> read(QString service, QString name) override;
    QCoro::Task<> write(QString service, QString name, QString secret) override;
    QCoro::Task<> remove(QString service, QString name) override;

    QString filePath() const;

private:
    QString folder_;
    SerialWorker worker_;
};

} // namespace plix
