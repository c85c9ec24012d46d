/*
 * Tests what is particular to the SQLite store: persistence, file modes, the schema version,
 * unusable files and recovery after a kill. Several tests end a store's scope before they inspect
 * the disk or open another store, so that its queued work is done and its connection closed. Where
 * the store's own view is not enough, the database is queried directly. The crash test drives a
 * separate writer program and uses its printed numbers as the record of what must have survived.
 */
#include "core/storage/sqlite_key_value_store.h"

#include "core/errors/error.h"
#include "storage_test_util.h"
#include "support/await.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

class SqliteKeyValueStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Two levels below the temporary folder and not created here, so the store has to create the
    // parent as well.
    const QString folder = dir.path() + u"/profile/data"_s;
    const QString file = folder + u"/kv.sqlite3"_s;
};

// Runs `sql` on the database file directly and returns the first column of
// the first row, bypassing the store.
QString queryDirectly(const QString &file, const char *sql) {
    sqlite3 *db = nullptr;
    QString result;
    // Without the create flag a missing database is an error, not a new empty file.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        // Stepping happens only if the statement compiled. A failure at any stage leaves the
        // result empty, which fails the callers' comparisons with "1" or "ok". The text belongs to
        // the statement, so it is copied before finalizing.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    // Outside the branch because SQLite usually hands back a handle even when opening fails, and
    // that handle must be closed too.
    sqlite3_close(db);
    return result;
}

TEST_F(SqliteKeyValueStoreTest, PendingWritesFinishOnDestructionAndPersist) {
    std::vector<QCoro::Task<>> writes;
    // Declared outside the scope so the task outlives the store; optional because there is nothing
    // to put in it yet.
    std::optional<QCoro::Task<std::optional<QString>>> lastRead;
    {
        SqliteKeyValueStore store(folder);
        for (int i = 0; i < 200; ++i)
            writes.push_back(store.set(u"k%1"_s.arg(i), QString::number(i)));
        lastRead.emplace(store.get(u"k199"_s));
    } // destroyed with the operations still queued
    for (auto &write : writes)
        test::await(std::move(write));
    // The get was queued behind the set of the same key, so it must see 199 even though both may
    // have run during destruction.
    EXPECT_EQ(test::await(std::move(*lastRead)), u"199"_s);

    SqliteKeyValueStore reopened(folder);
    // The prefix covers k0 to k199, so a single lost write would make this 199.
    EXPECT_EQ(test::await(reopened.keys(u"k"_s)).size(), 200);
    EXPECT_EQ(test::await(reopened.get(u"k42"_s)), u"42"_s);
}

TEST_F(SqliteKeyValueStoreTest, FolderAndFilesAreOnlyForTheUser) {
    SqliteKeyValueStore store(folder);
    test::await(store.set(u"k"_s, u"v"_s));
    EXPECT_EQ(store.filePath(), file);
    EXPECT_EQ(test::fileMode(folder), 0700);
    EXPECT_EQ(test::fileMode(file), 0600);
    // SQLite keeps these two companion files while a connection is open in WAL mode, so the check
    // has to run while the store is alive.
    EXPECT_EQ(test::fileMode(file + u"-wal"_s), 0600);
    EXPECT_EQ(test::fileMode(file + u"-shm"_s), 0600);
}

TEST_F(SqliteKeyValueStoreTest, LoosenedModesAreTightenedAndDataKept) {
    {
        SqliteKeyValueStore store(folder);
        test::await(store.set(u"k"_s, u"v"_s));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // Makes sure the loosening took effect; otherwise finding 0600 later would prove nothing.
    ASSERT_EQ(test::fileMode(file), 0644);

    SqliteKeyValueStore store(folder);
    // Only a read happens after reopening, so tightening the modes must not depend on a write.
    EXPECT_EQ(test::await(store.get(u"k"_s)), u"v"_s);
    EXPECT_EQ(test::fileMode(folder), 0700);
    EXPECT_EQ(test::fileMode(file), 0600);
}

TEST_F(SqliteKeyValueStoreTest, SchemaVersionIsRecorded) {
    {
        SqliteKeyValueStore store(folder);
        test::await(store.set(u"k"_s, u"v"_s));
    }
    EXPECT_EQ(queryDirectly(file, "SELECT version FROM schema_version"), u"1"_s);
    // The query above looks at the first row only; this one rules out extra rows.
    EXPECT_EQ(queryDirectly(file, "SELECT count(*) FROM schema_version"), u"1"_s);
}

// Each case leaves something unusable where the database should be; every
// operation must fail with StorageError and the thing must stay as it was.
TEST_F(SqliteKeyValueStoreTest, UnusableDatabaseGivesStorageErrorAndIsKept) {
    const QByteArray garbage = QByteArray("this is the user's file, not a database\n").repeated(200);
    // Length 16 takes in the literal's terminating NUL, which belongs to SQLite's file signature.
    // With 4080 filler bytes the file is 4096 bytes long: it starts like a database, but the rest
    // of its header is nonsense.
    const QByteArray badHeader = QByteArray("SQLite format 3", 16) + QByteArray(4080, '\x7f');
    const struct {
        const char *name;
        std::function<void(const QString &folder, const QString &file)> prepare;
        // True where the obstacle is a regular file whose bytes can be compared. A folder or a
        // dangling link cannot be read that way.
        bool keepsBytes;
    } cases[] = {
        {"garbage", [&](const QString &, const QString &f) { test::writeBytes(f, garbage); }, true},
        {"damaged header", [&](const QString &, const QString &f) { test::writeBytes(f, badHeader); }, true},
        {"folder in its place", [](const QString &, const QString &f) { QDir().mkpath(f); }, false},
        {"symlink in its place",
         [](const QString &d, const QString &f) { QFile::link(d + u"/elsewhere"_s, f); }, false},
        {"newer schema",
         [](const QString &, const QString &f) {
             sqlite3 *db = nullptr;
             sqlite3_open(QFile::encodeName(f).constData(), &db);
             // Version 99 lies above the 1 that the store records, and the table has an extra
             // column. The store must refuse it even though the key "k" is there to be read.
             sqlite3_exec(db,
                          "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                          "INSERT INTO schema_version VALUES (99);"
                          "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT, extra TEXT);"
                          "INSERT INTO kv VALUES ('k', 'v', 'x');",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        const QString caseFolder = caseDir.path() + u"/data"_s;
        const QString caseFile = caseFolder + u"/kv.sqlite3"_s;
        QDir().mkpath(caseFolder);
        c.prepare(caseFolder, caseFile);
        // Taken after the preparation and before the store first touches the file.
        const QByteArray before = c.keepsBytes ? test::readBytes(caseFile) : QByteArray();
        {
            SqliteKeyValueStore store(caseFolder);
            // Three operations in a row, so the failure has to persist and not only hit the first
            // call.
            EXPECT_THROW(test::await(store.get(u"k"_s)), StorageError);
            EXPECT_THROW(test::await(store.set(u"k"_s, u"v"_s)), StorageError);
            EXPECT_THROW(test::await(store.keys({})), StorageError);
        }
        if (c.keepsBytes) {
            EXPECT_EQ(test::readBytes(caseFile), before);
        }
        // Matters for the symlink case: opening the database through the link would have created
        // its target.
        EXPECT_FALSE(QFileInfo::exists(caseFolder + u"/elsewhere"_s));
    }
}

TEST_F(SqliteKeyValueStoreTest, ErrorNamesTheProblemNotTheData) {
    QDir().mkpath(folder);
    test::writeBytes(file, QByteArray("not a database").repeated(100));
    SqliteKeyValueStore store(folder);
    try {
        test::await(store.set(u"secret-key"_s, u"secret-value"_s));
        FAIL() << "expected StorageError";
    } catch (const StorageError &error) {
        EXPECT_TRUE(error.message().contains(u"not a database"_s)) << error.message().toStdString();
        // Both the key and the value contain "secret", so one search covers them.
        EXPECT_FALSE(error.message().contains(u"secret"_s));
    }
}

// A writer in a child process is killed with SIGKILL in the middle of its
// writes, three times over. Every write it reported done, and everything
// written before, must be intact, and the file must pass an integrity check.
TEST_F(SqliteKeyValueStoreTest, SurvivesProcessKilledMidWrite) {
    {
        SqliteKeyValueStore store(folder);
        for (int i = 0; i < 50; ++i)
            test::await(store.set(u"old/%1"_s.arg(i), test::crashValue(i)));
    }
    int next = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QStringLiteral(PLIX_KV_CRASH_WRITER), {folder, QString::number(next)});
        ASSERT_TRUE(writer.waitForStarted(5000));
        int reported = -1;
        // The first round stops at 150; later rounds stop 247 and 344 past their own starting
        // number.
        const int target = next + 150 + 97 * round; // vary where the kill lands
        QByteArray pending;
        while (reported < target) {
            ASSERT_TRUE(writer.waitForReadyRead(10'000)) << writer.readAllStandardError().constData();
            pending += writer.readAllStandardOutput();
            // Output arrives in arbitrary pieces, so only lines ended by a newline are parsed.
            // Without that, "15" from a split "150" would be taken as a number of its own.
            while (pending.contains('\n')) {
                const qsizetype end = pending.indexOf('\n');
                reported = pending.left(end).toInt();
                pending.remove(0, end + 1);
            }
        }
        writer.kill(); // SIGKILL: no clean-up runs
        // The child must be gone before the store below opens the same database, as its locks last
        // until it exits.
        ASSERT_TRUE(writer.waitForFinished(5000));

        SqliteKeyValueStore store(folder);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(test::await(store.get(u"old/%1"_s.arg(i))), test::crashValue(i)) << "old/" << i;
        // Covers this round's keys, from its first number to the last one read from the writer.
        for (int n = next; n <= reported; ++n)
            ASSERT_EQ(test::await(store.get(u"crash/%1"_s.arg(n))), test::crashValue(n)) << "crash/" << n;
        // A missing entry becomes -1, which fails the next check because `reported` has reached
        // the target by now.
        const int last = test::await(store.get(u"crash/last"_s)).value_or(u"-1"_s).toInt();
        EXPECT_GE(last, reported);
        // The write in flight may or may not have landed; nothing after it.
        EXPECT_LE(last, reported + 1);
        // Continue after the last recorded number, so the next writer starts on fresh keys.
        next = last + 1;
    }
    // The last round's store has been closed by now. SQLite answers with the single row "ok" when
    // it finds no problem.
    EXPECT_EQ(queryDirectly(file, "PRAGMA integrity_check"), u"ok"_s);
}

} // namespace
} // namespace plix
