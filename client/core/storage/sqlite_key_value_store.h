#pragma once

#include "core/storage/key_value_store.h"
#include "core/storage/kv_database.h"
#include "core/storage/serial_worker.h"

namespace plix {

// The key-value store on disk: one SQLite database ("kv.sqlite3") in the
// folder given, created 0700 with the file 0600. Every operation runs on one
// worker thread, one after another in call order, and resumes the caller on
// the thread that created the store. A file that cannot be opened or is not a
// database makes every operation throw StorageError and is left untouched.
// Destruction waits for the operations already issued; their tasks still end.
class SqliteKeyValueStore final : public KeyValueStore {
public:
    explicit SqliteKeyValueStore(QString folder);
    ~SqliteKeyValueStore() override;

    QCoro::Task<std::optional<QString>> get(QString key) override;
    QCoro::Task<> set(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QStringList> keys(QString prefix) override;
    QCoro::Task<> removeMany(QStringList keys) override;

    // Where the database file is.
    QString filePath() const;

private:
    QString folder_;
    KvDatabase db_; // used on the worker thread only
    SerialWorker worker_;
};

} // namespace plix
