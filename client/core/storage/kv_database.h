#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace plix {

// The SQLite database behind SqliteKeyValueStore. Not thread-safe: the store
// calls it from its worker thread only. Every method throws StorageError.
class KvDatabase {
public:
    static constexpr auto fileName = "kv.sqlite3";
    // Version of the newest schema this build knows; see migrate().
    static constexpr int schemaVersion = 1;

    KvDatabase();
    ~KvDatabase();
    KvDatabase(const KvDatabase &) = delete;
    KvDatabase &operator=(const KvDatabase &) = delete;

    // Opens (creating when missing) the database in `folder`. A failure is
    // kept and thrown again by every later call; the file is left as it is.
    void open(const QString &folder);
    void close();

    std::optional<QString> get(const QString &key);
    void set(const QString &key, const QString &value);
    void remove(const QString &key);
    QStringList keys(const QString &prefix);
    void removeMany(const QStringList &keys);

private:
    class Statement;

    void openOrThrow(const QString &path);
    // The schema version in the file; throws when it is newer than this build.
    int storedVersion();
    void migrate();
    void execute(const char *sql);
    void checkOpen() const;
    [[noreturn]] void fail(const QString &what, int code) const;

    sqlite3 *db_ = nullptr;
    std::exception_ptr openError_;
    std::unique_ptr<Statement> get_;
    std::unique_ptr<Statement> set_;
    std::unique_ptr<Statement> remove_;
    std::unique_ptr<Statement> keysFrom_;
    std::unique_ptr<Statement> keysBetween_;
};

} // namespace plix
