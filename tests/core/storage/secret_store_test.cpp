/*
 * Tests the stores that keep secrets by service and name. One shared set of checks runs against
 * the memory and file stores, so both must behave alike for replacing, reading and removing. The
 * file store is then tested for what only a file can get wrong: permissions, damage and a symlink
 * in its place. The keychain store runs on a private session bus where the secret service is
 * absent, open or silent, with a manual clock in charge of its time limit; a check against the
 * desktop's own service runs only on request.
 */
#include "core/storage/file_secret_store.h"
#include "core/storage/keychain_secret_store.h"
#include "core/storage/memory_secret_store.h"

#include "core/time/manual_clock.h"
#include "storage_test_util.h"
#include "support/await.h"
#include "support/private_session_bus.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// One implementation to run the shared tests on. The name becomes the end of the test's name, and
// the folder is ignored by a store that keeps nothing on disk.
struct SecretStoreKind {
    const char *name;
    std::function<std::unique_ptr<SecretStore>(const QString &folder)> make;
};

// GoogleTest finds this by its name and the argument's namespace; without it a failing parameter
// would be printed as raw bytes.
void PrintTo(const SecretStoreKind &kind, std::ostream *os) {
    *os << kind.name;
}

class SecretStoreContract : public ::testing::TestWithParam<SecretStoreKind> {
protected:
    QTemporaryDir dir;
    // Uses dir, so it must stay declared after it. The "data" subfolder does not exist yet, which
    // leaves its creation to the store.
    std::unique_ptr<SecretStore> store = GetParam().make(dir.path() + u"/data"_s);
};

TEST_P(SecretStoreContract, KeepsSecretsPerServiceAndName) {
    const QString a = u"https://api.plix.example"_s;
    const QString b = u"http://127.0.0.1:8080"_s;
    // The same name is used under two services, so a store that looked only at the name would mix
    // up the values.
    test::await(store->write(a, u"accessToken"_s, u"aaa.bbb.ccc"_s));
    test::await(store->write(a, u"refreshToken"_s, u"r1 \"quoted\" 🙂"_s));
    test::await(store->write(b, u"accessToken"_s, u"other"_s));
    test::await(store->write(a, u"accessToken"_s, u"aaa.bbb.ddd"_s)); // replaces

    EXPECT_EQ(test::await(store->read(a, u"accessToken"_s)), u"aaa.bbb.ddd"_s);
    EXPECT_EQ(test::await(store->read(a, u"refreshToken"_s)), u"r1 \"quoted\" 🙂"_s);
    EXPECT_EQ(test::await(store->read(b, u"accessToken"_s)), u"other"_s);
    EXPECT_EQ(test::await(store->read(b, u"refreshToken"_s)), std::nullopt);

    test::await(store->remove(a, u"accessToken"_s));
    // Removing a name or a service that was never stored must pass quietly, without an exception.
    test::await(store->remove(a, u"missing"_s));
    test::await(store->remove(u"https://never.example"_s, u"accessToken"_s));
    EXPECT_EQ(test::await(store->read(a, u"accessToken"_s)), std::nullopt);
    EXPECT_EQ(test::await(store->read(b, u"accessToken"_s)), u"other"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SecretStoreContract,
    ::testing::Values(
        SecretStoreKind{"Memory", [](const QString &) { return std::make_unique<MemorySecretStore>(); }},
        SecretStoreKind{"File", [](const QString &folder) { return std::make_unique<FileSecretStore>(folder); }}),
    [](const auto &info) { return std::string(info.param.name); });

class FileSecretStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/data"_s;
    const QString file = folder + u"/secrets.json"_s;
};

TEST_F(FileSecretStoreTest, WritesAPrivateFileAtomicallyAndReadsItBack) {
    {
        FileSecretStore store(folder);
        test::await(store.write(u"https://api.example"_s, u"accessToken"_s, u"t1"_s));
        // Checks that the path the fixture works out by itself is the one the store uses; the
        // other tests plant and inspect files there.
        EXPECT_EQ(store.filePath(), file);
    }
    // The folder is closed to others as well as the file: 0700 lets only the owner enter, 0600
    // lets only the owner read and write.
    EXPECT_EQ(test::fileMode(folder), 0700);
    EXPECT_EQ(test::fileMode(file), 0600);
    // Only the file itself: no temporary copy left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"secrets.json"_s});

    // The first store is gone, so the value can come only from the disk.
    FileSecretStore reopened(folder);
    EXPECT_EQ(test::await(reopened.read(u"https://api.example"_s, u"accessToken"_s)), u"t1"_s);
}

TEST_F(FileSecretStoreTest, LoosenedModeIsTightenedOnUse) {
    FileSecretStore store(folder);
    test::await(store.write(u"s"_s, u"n"_s, u"v"_s));
    // Makes the mode 0644, readable by everyone.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(test::await(store.read(u"s"_s, u"n"_s)), u"v"_s);
    // The read alone must have brought the mode back; nothing was written since it was loosened.
    EXPECT_EQ(test::fileMode(file), 0600);
}

TEST_F(FileSecretStoreTest, DamagedFileIsKeptAsideAndTheStoreGoesOn) {
    // The store has not run yet, so the test must make the folder before it can plant a file in
    // it.
    QDir().mkpath(folder);
    // Valid up to a point, then cut off in the middle of a string, as an interrupted write would
    // leave it.
    const QByteArray damaged = "{\"version\":1,\"secrets\":{\"s\":{\"n\":\"trunc";
    test::writeBytes(file, damaged);
    FileSecretStore store(folder);
    {
        test::LogCapture log("plix.storage");
        EXPECT_EQ(test::await(store.read(u"s"_s, u"n"_s)), std::nullopt);
        // One message tells of the damage. It must not quote the file, since even a damaged one
        // can hold parts of a secret.
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_FALSE(log.messages().first().contains(u"trunc"_s));
    }
    // The bytes are kept unchanged under another name, so the next write cannot destroy them.
    EXPECT_EQ(test::readBytes(file + u".unreadable"_s), damaged);
    test::await(store.write(u"s"_s, u"n"_s, u"fresh"_s));
    EXPECT_EQ(test::await(store.read(u"s"_s, u"n"_s)), u"fresh"_s);
    EXPECT_EQ(test::fileMode(file), 0600);
}

TEST_F(FileSecretStoreTest, RefusesASymlinkInPlaceOfTheFile) {
    QDir().mkpath(folder);
    const QString target = dir.path() + u"/target.json"_s;
    // The target is a valid secrets file, so a store that followed the link would return "planted"
    // instead of throwing.
    test::writeBytes(target, R"({"version":1,"secrets":{"s":{"n":"planted"}}})");
    QFile::link(target, file);
    FileSecretStore store(folder);
    EXPECT_THROW(test::await(store.read(u"s"_s, u"n"_s)), StorageError);
    EXPECT_THROW(test::await(store.write(u"s"_s, u"n"_s, u"mine"_s)), StorageError);
    // The refused write must not have gone through the link either: the target still holds its old
    // value.
    EXPECT_EQ(QJsonDocument::fromJson(test::readBytes(target))[u"secrets"_s][u"s"_s][u"n"_s].toString(), u"planted"_s);
}

const QString kProbeService = u"plix-test://keychain-probe"_s;

// Writes, replaces and removes one entry, reading after each step. The removal comes last, so a
// passing run leaves nothing in the service, which matters when that is the developer's own
// keyring.
void expectRoundTrip(KeychainSecretStore &store) {
    test::await(store.write(kProbeService, u"probe"_s, u"not-a-real-secret"_s), 5000);
    EXPECT_EQ(test::await(store.read(kProbeService, u"probe"_s), 5000), u"not-a-real-secret"_s);
    test::await(store.write(kProbeService, u"probe"_s, u"replaced"_s), 5000);
    EXPECT_EQ(test::await(store.read(kProbeService, u"probe"_s), 5000), u"replaced"_s);
    test::await(store.remove(kProbeService, u"probe"_s), 5000);
    EXPECT_EQ(test::await(store.read(kProbeService, u"probe"_s), 5000), std::nullopt);
}

// A bus with no secret service: the keychain must say so at once (a hang
// would fail the await's deadline; the manual clock never lets the store's
// own time limit fire).
TEST(KeychainSecretStoreTest, OnABusWithoutSecretServiceFailsFastAsUnavailable) {
    test::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ManualClock clock;
    KeychainSecretStore store(clock);
    // The type matters as much as the failure: a general StorageError would not say that the
    // service is missing. Reading and removing must report it in the same way.
    EXPECT_THROW(test::await(store.write(kProbeService, u"probe"_s, u"x"_s), 5000), SecretServiceUnavailableError);
    EXPECT_THROW(test::await(store.read(kProbeService, u"probe"_s), 5000), SecretServiceUnavailableError);
    EXPECT_THROW(test::await(store.remove(kProbeService, u"probe"_s), 5000), SecretServiceUnavailableError);
}

TEST(KeychainSecretStoreTest, KeepsSecretsInASecretServiceThatIsOpen) {
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.startFakeSecretService(u"open"_s));
    ManualClock clock;
    KeychainSecretStore store(clock);
    expectRoundTrip(store);
}

TEST(KeychainSecretStoreTest, ASecretServiceThatNeverAnswersRunsOutOfTimeAsUnavailable) {
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.startFakeSecretService(u"silent"_s));
    ManualClock clock;
    // This 5000 is the store's own limit and runs on the manual clock; the one given to await
    // below is the test's deadline.
    KeychainSecretStore store(clock, 5000);
    auto write = store.write(kProbeService, u"probe"_s, u"x"_s);
    // The timer must be running before the clock moves. If time were advanced first, a timer
    // started afterwards would count from the later moment and never fire.
    ASSERT_TRUE(test::waitUntil([&] { return clock.activeTimerCount() > 0; }, 5000));
    clock.advance(5000);
    EXPECT_THROW(test::await(std::move(write), 5000), SecretServiceUnavailableError);
}

// The machine's own secret service, where a developer asks for it with
// PLIX_TEST_REAL_SECRET_SERVICE=1 (run outside scripts/with-session-bus, on
// the desktop session's bus, with the keyring unlocked).
TEST(KeychainSecretStoreTest, RealSecretServiceRoundTripWhenAskedFor) {
    // Skipped unless the variable is exactly "1", so an ordinary run never touches a real keyring.
    if (qEnvironmentVariable("PLIX_TEST_REAL_SECRET_SERVICE") != u"1"_s)
        GTEST_SKIP() << "set PLIX_TEST_REAL_SECRET_SERVICE=1 to check the desktop's secret service";
    ManualClock clock;
    KeychainSecretStore store(clock);
    expectRoundTrip(store);
}

} // namespace
} // namespace plix
