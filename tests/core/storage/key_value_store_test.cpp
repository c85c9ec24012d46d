// What every KeyValueStore must do, run against both implementations, so the
// memory store that other components test with behaves like the real one.
#include "core/errors/error.h"
#include "core/storage/memory_key_value_store.h"
#include "core/storage/sqlite_key_value_store.h"

#include "support/await.h"
#include "support/qt_printers.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// One row of the suite: a label for the test names and a factory. Each test calls the factory
// itself, so no store object is carried from one test to the next. The memory variant ignores the
// folder it is given.
struct StoreKind {
    const char *name;
    std::function<std::unique_ptr<KeyValueStore>(const QString &folder)> make;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const StoreKind &kind, std::ostream *os) {
    *os << kind.name;
}

class KeyValueStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    // Must stay above `store`. Members are built in order and destroyed in reverse, so the path
    // exists when the factory needs it, and the store is gone before the folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<KeyValueStore> store = GetParam().make(dir.path() + u"/data"_s);
};

// Notes when `task` ends, to check the order in which operations complete.
template<typename T>
QCoro::Task<T> noting(QCoro::Task<T> task, std::vector<int> &ended, int index) {
    // Awaiting a void task yields nothing to hold or return, so that case needs its own branch. In
    // both branches the index is pushed after the await, which records completion rather than
    // start.
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        ended.push_back(index);
    } else {
        T value = co_await std::move(task);
        ended.push_back(index);
        co_return value;
    }
}

TEST_P(KeyValueStoreContract, OperationsTakeEffectInCallOrderWithoutAwaiting) {
    std::vector<int> ended;
    // QCoro tasks start running when they are called, so each of these lines submits its operation
    // before the next one, and nothing is awaited until the last has been issued. The get between
    // the second set and the remove must therefore see "2".
    auto set1 = noting(store->set(u"k"_s, u"1"_s), ended, 0);
    auto set2 = noting(store->set(u"k"_s, u"2"_s), ended, 1);
    auto afterSets = noting(store->get(u"k"_s), ended, 2);
    auto removed = noting(store->remove(u"k"_s), ended, 3);
    auto afterRemove = noting(store->get(u"k"_s), ended, 4);
    auto other = noting(store->set(u"j"_s, u"x"_s), ended, 5);
    auto listed = noting(store->keys(), ended, 6);

    test::await(std::move(set1));
    test::await(std::move(set2));
    EXPECT_EQ(test::await(std::move(afterSets)), u"2"_s);
    test::await(std::move(removed));
    EXPECT_EQ(test::await(std::move(afterRemove)), std::nullopt);
    test::await(std::move(other));
    EXPECT_EQ(test::await(std::move(listed)), QStringList{u"j"_s});
    // The coroutines fill this list themselves, whatever order the test awaits them in. A get that
    // overtook the second set would show up as {0, 2, 1, ...}.
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_P(KeyValueStoreContract, KeysAndValuesAreDataNeverSql) {
    // A string of length one holding U+0000. A layer that treated keys as C strings would cut "a",
    // NUL, "b" down to "a".
    const QString nul(QChar(u'\0'));
    const QStringList keys{
        u"it's"_s,
        u"\"quoted\""_s,
        u"'; DROP TABLE kv; --"_s,
        u"\"); DELETE FROM kv; --"_s,
        u"a"_s,
        u"a"_s + nul + u"b"_s,
        u"a"_s + nul + u"c"_s,
        nul,
        u""_s,
        u"%"_s,
        u"_"_s,
        u"back\\slash"_s,
        u"@plix/键.v1/🙂"_s,
    };
    // Write the whole list before reading any of it, so that keys the store confuses overwrite
    // each other. If keys 5 and 6 were cut to "a", reading key 4 would return a value ending in 6.
    for (int i = 0; i < keys.size(); ++i)
        test::await(store->set(keys[i], u"v"_s + nul + keys[i] + u"' OR '1'='1"_s + QString::number(i)));
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(test::await(store->get(keys[i])), u"v"_s + nul + keys[i] + u"' OR '1'='1"_s + QString::number(i))
            << "key #" << i;
    // Order is not under test here, so both sides are sorted before they are compared.
    QStringList sorted = keys;
    sorted.sort();
    QStringList listed = test::await(store->keys());
    listed.sort();
    EXPECT_EQ(listed, sorted);
    // This key was never stored, although "a" and two longer keys starting with it were; a lookup
    // has to match the full key.
    EXPECT_EQ(test::await(store->get(u"a"_s + nul)), std::nullopt);
}

TEST_P(KeyValueStoreContract, PrefixesMatchLiterally) {
    const QString nul(QChar(u'\0'));
    // Listed in code unit order, because the results below are compared without sorting: % is
    // 0x25, @ is 0x40, _ is 0x5F. "@plix/a.v1/x" precedes "@plix/a.v10" because / is 0x2F and 0 is
    // 0x30.
    const QStringList all{u"%plix"_s,         u"@plix/a.v1/x"_s, u"@plix/a.v1/y"_s, u"@plix/a.v10"_s,
                          u"@plix/b.v1"_s,    u"_plix"_s,        u"a"_s,            u"a"_s + nul + u"b"_s,
                          u"plix.drafts"_s};
    for (const QString &key : all)
        test::await(store->set(key, u"v"_s));

    // The trailing slash matters: with it "@plix/a.v10" is left out, without it that key matches
    // too. An empty prefix selects every key.
    const struct {
        QString prefix;
        QStringList expected;
    } cases[] = {
        {u"@plix/a.v1/"_s, {u"@plix/a.v1/x"_s, u"@plix/a.v1/y"_s}},
        {u"@plix/a.v1"_s, {u"@plix/a.v1/x"_s, u"@plix/a.v1/y"_s, u"@plix/a.v10"_s}},
        {u"%"_s, {u"%plix"_s}},  // not a LIKE wildcard
        {u"_"_s, {u"_plix"_s}},  // nor this
        {u"a"_s + nul, {u"a"_s + nul + u"b"_s}},
        {u"zzz"_s, {}},
        {u""_s, all},
    };
    for (const auto &c : cases)
        EXPECT_EQ(test::await(store->keys(c.prefix)), c.expected) << c.prefix.toStdString();
}

TEST_P(KeyValueStoreContract, RemovesManyAndToleratesMissingKeys) {
    for (const QString &key : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        test::await(store->set(key, key));
    test::await(store->remove(u"missing"_s));
    // An empty list must be accepted and remove nothing; the four keys are still needed by the
    // next call.
    test::await(store->removeMany({}));
    // The missing key sits in the same call as two present ones and must not keep them from being
    // removed.
    test::await(store->removeMany({u"a"_s, u"c"_s, u"missing"_s}));
    EXPECT_EQ(test::await(store->keys()), (QStringList{u"b"_s, u"d"_s}));
    EXPECT_EQ(test::await(store->get(u"missing"_s)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, KeyValueStoreContract,
    ::testing::Values(
        StoreKind{"Memory", [](const QString &) { return std::make_unique<MemoryKeyValueStore>(); }},
        StoreKind{"Sqlite", [](const QString &folder) { return std::make_unique<SqliteKeyValueStore>(folder); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MemoryKeyValueStoreTest, FailureModeThrowsStorageError) {
    MemoryKeyValueStore store;
    test::await(store.set(u"k"_s, u"v"_s));
    store.setFailure(u"disk full"_s);
    EXPECT_THROW(test::await(store.get(u"k"_s)), StorageError);
    EXPECT_THROW(test::await(store.set(u"k"_s, u"w"_s)), StorageError);
    // Clearing the failure makes the store usable again with its old contents. The value is still
    // "v", so the set that threw did not change it.
    store.setFailure(std::nullopt);
    EXPECT_EQ(test::await(store.get(u"k"_s)), u"v"_s);
}

} // namespace
} // namespace plix
