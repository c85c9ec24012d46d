// The service's database: migrations, nested transactions, sequences.
#include "core/errors/error.h"
#include "devserver/database.h"
#include "devserver/migrations.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Gives each test its own directory, removed with the fixture. A Database local to a test body is
// destroyed before that, so its file is closed by then.
class DatabaseTest : public ::testing::Test {
protected:
    QString path() const { return QDir(dir_.path()).filePath(u"test.sqlite"_s); }
    QTemporaryDir dir_;
};

TEST_F(DatabaseTest, MigratesOnceAndReopensAtTheSameVersion) {
    {
        // The inner scope closes the database, so the second half really opens it from disk.
        Database db(path());
        EXPECT_EQ(db.schemaVersion(), latestSchemaVersion());
        EXPECT_EQ(db.scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
        EXPECT_EQ(db.scalar(u"PRAGMA synchronous"_s).toInt(), 2); // FULL
        // This row must still be there later, which shows that reopening doesn't build the tables
        // again.
        db.exec(u"INSERT INTO meta (key, value) VALUES ('k', 'v')"_s);
    }
    Database again(path());
    EXPECT_EQ(again.schemaVersion(), latestSchemaVersion());
    EXPECT_EQ(again.scalar(u"SELECT value FROM meta WHERE key = 'k'"_s).toString(), u"v"_s);
}

TEST_F(DatabaseTest, RefusesADatabaseFromANewerVersion) {
    {
        Database db(path());
        // Pretends that a later build has written the file, one version above the latest known
        // here.
        db.exec(u"UPDATE schema_version SET version = ?"_s, {latestSchemaVersion() + 1});
    }
    // The braces matter: with parentheses this statement would declare a function named path.
    EXPECT_THROW(Database{path()}, StorageError);
}

TEST_F(DatabaseTest, InnerTransactionRollsBackAloneAndOuterRollbackUndoesAll) {
    Database db(path());
    {
        Transaction outer(db);
        db.exec(u"INSERT INTO meta (key, value) VALUES ('outer', 1)"_s);
        {
            // Leaving the scope without a commit rolls back the inner part alone.
            Transaction inner(db);
            db.exec(u"INSERT INTO meta (key, value) VALUES ('inner', 1)"_s);
        } // not committed
        outer.commit();
    }
    // A query without a row gives an invalid value, so isValid tells whether the row exists.
    EXPECT_TRUE(db.scalar(u"SELECT 1 FROM meta WHERE key = 'outer'"_s).isValid());
    EXPECT_FALSE(db.scalar(u"SELECT 1 FROM meta WHERE key = 'inner'"_s).isValid());
    {
        Transaction outer(db);
        {
            Transaction inner(db);
            db.exec(u"INSERT INTO meta (key, value) VALUES ('both', 1)"_s);
            // An inner commit is provisional until the outer one commits.
            inner.commit();
        }
    } // outer not committed
    EXPECT_FALSE(db.scalar(u"SELECT 1 FROM meta WHERE key = 'both'"_s).isValid());
}

TEST_F(DatabaseTest, BindsValuesSoInputCannotChangeTheStatement) {
    Database db(path());
    // Pasted into the statement, the quote would end the literal and the rest would run as SQL.
    const QString hostile = u"x'); DROP TABLE meta; --"_s;
    db.exec(u"INSERT INTO meta (key, value) VALUES (?, ?)"_s, {hostile, hostile});
    EXPECT_EQ(db.scalar(u"SELECT value FROM meta WHERE key = ?"_s, {hostile}).toString(), hostile);
}

TEST_F(DatabaseTest, SequencesStartWhereAskedAndCountUp) {
    Database db(path());
    EXPECT_EQ(db.nextValue(u"a"_s, 100), 100);
    // The start value counts only on first use, and each name has its own counter.
    EXPECT_EQ(db.nextValue(u"a"_s, 100), 101);
    EXPECT_EQ(db.nextValue(u"b"_s, 1), 1);
}

TEST_F(DatabaseTest, FailedStatementThrowsStorageError) {
    Database db(path());
    EXPECT_THROW(db.exec(u"SELECT * FROM no_such_table"_s), StorageError);
}

} // namespace
} // namespace plix::devserver
