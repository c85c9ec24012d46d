#include "core/storage/sqlite_key_value_store.h"

using namespace Qt::StringLiterals;

namespace plix {

// The lambdas below capture `this`: the destructor drains the worker before
// db_ goes away, and the tasks returned never touch the store after resuming.

SqliteKeyValueStore::SqliteKeyValueStore(QString folder) : folder_(std::move(folder)) {
    worker_.post([this] { db_.open(folder_); });
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
    worker_.post([this] { db_.close(); });
}

QString SqliteKeyValueStore::filePath() const {
    return folder_ + u"/"_s + QString::fromLatin1(KvDatabase::fileName);
}

QCoro::Task<std::optional<QString>> SqliteKeyValueStore::get(QString key) {
    return worker_.run([this, key] { return db_.get(key); });
}

QCoro::Task<> SqliteKeyValueStore::set(QString key, QString value) {
    return worker_.run([this, key, value] { db_.set(key, value); });
}

QCoro::Task<> SqliteKeyValueStore::remove(QString key) {
    return worker_.run([this, key] { db_.remove(key); });
}

QCoro::Task<QStringList> SqliteKeyValueStore::keys(QString prefix) {
    return worker_.run([this, prefix] { return db_.keys(prefix); });
}

QCoro::Task<> SqliteKeyValueStore::removeMany(QStringList keys) {
    return worker_.run([this, keys] { db_.removeMany(keys); });
}

} // namespace plix
