#include "core/storage/kv_database.h"

#include "core/errors/error.h"
#include "core/storage/private_files.h"
#include "core/storage/storage_log.h"

#include <QtCore/QFile>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The smallest byte string above every string that starts with `prefix`, or
// empty when there is none (a prefix made only of 0xFF bytes).
QByteArray prefixUpperBound(QByteArray prefix) {
    while (!prefix.isEmpty() && static_cast<uchar>(prefix.back()) == 0xFF)
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix.back() = static_cast<char>(static_cast<uchar>(prefix.back()) + 1);
    return prefix;
}

} // namespace

// A prepared statement kept for the life of the connection. Values are always
// bound, never spliced into the SQL text.
class KvDatabase::Statement {
public:
    Statement(const KvDatabase &owner, const char *sql) : owner_(owner) {
        const int rc = sqlite3_prepare_v3(owner.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        if (rc != SQLITE_OK)
            owner.fail(u"Cannot prepare a query"_s, rc);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Leaves the statement ready for its next use however the scope ends.
    class Scope {
    public:
        explicit Scope(Statement &statement) : statement_(statement) {}
        ~Scope() {
            sqlite3_reset(statement_.stmt_);
            sqlite3_clear_bindings(statement_.stmt_);
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Statement &statement_;
    };
    [[nodiscard]] Scope scope() { return Scope(*this); }

    // Text goes in as UTF-8 with its length, so NULs and quotes are plain data.
    void bind(int index, const QByteArray &utf8) {
        const int rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            owner_.fail(u"Cannot bind a value"_s, rc);
    }
    void bind(int index, const QString &text) { bind(index, text.toUtf8()); }
    void bind(int index, int value) {
        const int rc = sqlite3_bind_int(stmt_, index, value);
        if (rc != SQLITE_OK)
            owner_.fail(u"Cannot bind a value"_s, rc);
    }

    // True while a row is available; false when the statement is done.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        owner_.fail(u"Query failed"_s, rc);
    }

    QString text(int column) const {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }

private:
    const KvDatabase &owner_;
    sqlite3_stmt *stmt_ = nullptr;
};

KvDatabase::KvDatabase() = default;

KvDatabase::~KvDatabase() {
    close();
}

void KvDatabase::open(const QString &folder) {
    try {
        ensurePrivateFolder(folder);
        openOrThrow(folder + u"/"_s + QString::fromLatin1(fileName));
    } catch (...) {
        openError_ = std::current_exception();
        close();
    }
}

void KvDatabase::openOrThrow(const QString &path) {
    // Created by us first, so the file (and the journal files SQLite gives the
    // same mode) is 0600 from the start and a planted symlink is refused.
    ensurePrivateFile(path);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK)
        fail(u"Cannot open the key-value database"_s, rc);
    sqlite3_extended_result_codes(db_, 1);
    // Another process holding the file (a crashed instance's last checkpoint,
    // a user's sqlite3 shell) gets a moment before we report the store busy.
    sqlite3_busy_timeout(db_, 5000);

    // Reading the version reads the header first: a file that is not a
    // database fails here, and a newer schema is refused, before anything
    // (even the journal mode) is written to the file.
    storedVersion();
    {
        Statement journal(*this, "PRAGMA journal_mode=WAL");
        const auto scope = journal.scope();
        if (journal.step() && journal.text(0) != u"wal"_s)
            qCWarning(lcStorage) << "The key-value database could not use WAL; journal mode is" << journal.text(0);
    }
    // With WAL, NORMAL keeps every commit across a crash of the process and
    // never corrupts the file; only a power loss can drop the last commits,
    // as a whole. FULL would add an fsync to every single write.
    execute("PRAGMA synchronous=NORMAL");
    // Bounds the WAL file left after a burst of writes.
    execute("PRAGMA journal_size_limit=4194304");
    migrate();

    get_ = std::make_unique<Statement>(*this, "SELECT value FROM kv WHERE key = ?1");
    set_ = std::make_unique<Statement>(
        *this, "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    remove_ = std::make_unique<Statement>(*this, "DELETE FROM kv WHERE key = ?1");
    keysFrom_ = std::make_unique<Statement>(*this, "SELECT key FROM kv WHERE key >= ?1 ORDER BY key");
    keysBetween_ = std::make_unique<Statement>(*this, "SELECT key FROM kv WHERE key >= ?1 AND key < ?2 ORDER BY key");
}

int KvDatabase::storedVersion() {
    int version = 0;
    {
        Statement exists(*this, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        const auto scope = exists.scope();
        exists.bind(1, u"schema_version"_s);
        if (!exists.step() || exists.integer(0) == 0)
            return 0;
    }
    Statement read(*this, "SELECT coalesce(max(version), 0) FROM schema_version");
    const auto scope = read.scope();
    if (read.step())
        version = read.integer(0);
    if (version > schemaVersion)
        throw StorageError(u"The key-value database was written by a newer version of Plix"_s);
    return version;
}

// Numbered steps that fall through: a database at version n runs every step
// after n, all in one transaction, so an interrupted upgrade leaves version n.
void KvDatabase::migrate() {
    execute("BEGIN IMMEDIATE");
    try {
        const int current = storedVersion();
        switch (current) {
        case 0:
            execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            execute("CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID");
            [[fallthrough]];
        case schemaVersion:
            break;
        }
        if (current != schemaVersion) {
            execute("DELETE FROM schema_version");
            Statement write(*this, "INSERT INTO schema_version (version) VALUES (?1)");
            const auto scope = write.scope();
            write.bind(1, schemaVersion);
            write.step();
        }
        execute("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void KvDatabase::close() {
    get_.reset();
    set_.reset();
    remove_.reset();
    keysFrom_.reset();
    keysBetween_.reset();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::optional<QString> KvDatabase::get(const QString &key) {
    checkOpen();
    const auto scope = get_->scope();
    get_->bind(1, key);
    if (!get_->step())
        return std::nullopt;
    return get_->text(0);
}

void KvDatabase::set(const QString &key, const QString &value) {
    checkOpen();
    const auto scope = set_->scope();
    set_->bind(1, key);
    set_->bind(2, value);
    set_->step();
}

void KvDatabase::remove(const QString &key) {
    checkOpen();
    const auto scope = remove_->scope();
    remove_->bind(1, key);
    remove_->step();
}

QStringList KvDatabase::keys(const QString &prefix) {
    checkOpen();
    const QByteArray lower = prefix.toUtf8();
    const QByteArray upper = prefixUpperBound(lower);
    Statement &query = upper.isEmpty() ? *keysFrom_ : *keysBetween_;
    const auto scope = query.scope();
    query.bind(1, lower);
    if (!upper.isEmpty())
        query.bind(2, upper);
    QStringList result;
    while (query.step())
        result.append(query.text(0));
    return result;
}

void KvDatabase::removeMany(const QStringList &keys) {
    checkOpen();
    if (keys.isEmpty())
        return;
    execute("BEGIN IMMEDIATE");
    try {
        for (const QString &key : keys) {
            const auto scope = remove_->scope();
            remove_->bind(1, key);
            remove_->step();
        }
        execute("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void KvDatabase::execute(const char *sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(u"Query failed"_s, rc);
}

void KvDatabase::checkOpen() const {
    if (openError_)
        std::rethrow_exception(openError_);
    if (!db_)
        throw StorageError(u"The key-value database is closed"_s);
}

void KvDatabase::fail(const QString &what, int code) const {
    const char *detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    throw StorageError(what + u": "_s + QString::fromUtf8(detail));
}

} // namespace plix
