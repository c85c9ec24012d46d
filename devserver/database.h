#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

namespace plix::devserver {

// The service's SQLite database: WAL with synchronous=FULL, so an answered
// write survives a kill. One writer connection, used from the event loop, and
// read-only connections beside it, each used by one worker thread (WAL lets
// readers see the last commit while the writer goes on). Every statement binds
// its values.
class Database {
public:
    enum class Role { Writer, Reader };
    // The writer opens (creating) the file and applies the pending
    // migrations; a reader opens the migrated file and refuses writes. Throws
    // StorageError.
    explicit Database(const QString &path, Role role = Role::Writer);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one statement with positional binds; throws StorageError.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // First column of the first row, or an invalid QVariant without rows.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

    // Transactions nest: an inner one is a savepoint of the outer.
    void begin();
    void commit();
    void rollback();

    int schemaVersion();
    // The next number of a named sequence, the first being `first`. Call it
    // inside the transaction that uses the number.
    qint64 nextValue(const QString &name, qint64 first);

private:
    QString connectionName_;
    QSqlDatabase db_;
    int depth_ = 0;
};

// Rolls back unless commit() was reached, so an early return or a throw
// leaves no half-written change.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &db_;
    bool done_ = false;
};

} // namespace plix::devserver
