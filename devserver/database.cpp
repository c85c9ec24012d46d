/*
 * Wraps one SQLite connection so that failed statements throw StorageError and transactions can
 * nest. A depth counter decides whether begin, commit and rollback act on the real transaction or
 * on a savepoint, so calls must be paired; Transaction does this by scope.
 */
#include "devserver/database.h"

#include "core/errors/error.h"
#include "devserver/migrations.h"

#include <QtCore/QUuid>
#include <QtSql/QSqlError>

using namespace Qt::StringLiterals;

namespace plix::devserver {

// Qt keeps connections in a registry by name, so a fresh UUID lets several Database objects
// coexist.
Database::Database(const QString &path, Role role)
    : connectionName_(u"plix-devserver-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    db_ = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName_);
    db_.setDatabaseName(path);
    if (!db_.open())
        throw StorageError(u"cannot open the database: "_s + db_.lastError().text());
    // Wait instead of failing if another process (a second instance by
    // mistake) holds the lock for a moment.
    exec(u"PRAGMA busy_timeout = 5000"_s);
    // A reader returns before the journal setup and the migration, so a writer must have prepared
    // the schema. A negative cache_size counts KiB, here 64 MiB.
    if (role == Role::Reader) {
        exec(u"PRAGMA query_only = ON"_s);
        exec(u"PRAGMA mmap_size = 268435456"_s);
        exec(u"PRAGMA cache_size = -65536"_s);
        return;
    }
    exec(u"PRAGMA journal_mode = WAL"_s);
    exec(u"PRAGMA synchronous = FULL"_s);
    // SQLite applies this per connection, so it must be set on each writer.
    exec(u"PRAGMA foreign_keys = ON"_s);
    migrate(*this);
}

Database::~Database() {
    db_.close();
    // Drops the last handle first, since Qt requires that a connection is no longer in use when it
    // is removed.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &binds) {
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw StorageError(u"prepare failed: "_s + query.lastError().text());
    for (const auto &value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw StorageError(u"query failed: "_s + query.lastError().text());
    return query;
}

// No row gives an invalid QVariant, which lets callers use isValid() as an existence test.
QVariant Database::scalar(const QString &sql, const QVariantList &binds) {
    auto query = exec(sql, binds);
    if (!query.next())
        return {};
    return query.value(0);
}

void Database::begin() {
    if (depth_ == 0) {
        if (!db_.transaction())
            throw StorageError(u"begin failed: "_s + db_.lastError().text());
    } else {
        exec(u"SAVEPOINT nested_"_s + QString::number(depth_));
    }
    // Raised only after success, so a failed begin leaves the depth unchanged.
    ++depth_;
}

void Database::commit() {
    // Lowered first so the names match: a begin at depth 1 makes nested_1 and moves to 2, and this
    // returns to 1 to release nested_1.
    --depth_;
    if (depth_ == 0) {
        if (!db_.commit()) {
            const QString problem = db_.lastError().text();
            db_.rollback();
            throw StorageError(u"commit failed: "_s + problem);
        }
    } else {
        exec(u"RELEASE nested_"_s + QString::number(depth_));
    }
}

void Database::rollback() {
    --depth_;
    if (depth_ == 0) {
        db_.rollback();
    } else {
        const QString name = u"nested_"_s + QString::number(depth_);
        exec(u"ROLLBACK TO "_s + name);
        // ROLLBACK TO undoes the changes but keeps the savepoint open, so it must also be
        // released.
        exec(u"RELEASE "_s + name);
    }
}

int Database::schemaVersion() {
    return scalar(u"SELECT version FROM schema_version"_s).toInt();
}

// The first call for a name stores and returns first; later calls add one.
qint64 Database::nextValue(const QString &name, qint64 first) {
    exec(u"INSERT INTO counters (name, value) VALUES (?, ?) ON CONFLICT (name) DO UPDATE SET value = value + 1"_s,
         {name, first});
    return scalar(u"SELECT value FROM counters WHERE name = ?"_s, {name}).toLongLong();
}

Transaction::Transaction(Database &db) : db_(db) {
    db_.begin();
}

Transaction::~Transaction() {
    if (done_)
        return;
    try {
        db_.rollback();
    } catch (const StorageError &) {
        // Nothing more can be done from a destructor; SQLite drops an
        // unfinished transaction when the connection closes.
    }
}

void Transaction::commit() {
    done_ = true; // a failed commit has already rolled back
    db_.commit();
}

} // namespace plix::devserver
