/*
 * Checks the store that puts secrets in the keychain and turns to a private file when the keychain
 * cannot take them. The first tests use two in-memory stores and look into each side directly, to
 * see where a secret went and which copy a read prefers. Two failures are kept apart: a missing
 * service switches the store to the file for good, while a refusal affects only the call at hand.
 * The later tests put the real keychain and file stores on a private session bus, with no secret
 * service or a fake one, and drive time-outs by a manual clock.
 */
#include "core/storage/fallback_secret_store.h"

#include "core/storage/file_secret_store.h"
#include "core/storage/keychain_secret_store.h"
#include "core/storage/memory_secret_store.h"
#include "core/time/manual_clock.h"
#include "storage_test_util.h"
#include "support/await.h"
#include "support/private_session_bus.h"
#include "support/qt_printers.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString origin = u"https://api.plix.example"_s;

// A keychain whose service answers but refuses, as when the user declines to
// unlock it.
class RefusingSecretStore final : public SecretStore {
public:
    // None of these three is a coroutine, so the exception leaves the call itself instead of
    // waiting in the returned task. It is a plain StorageError, not the error for a missing
    // service, and the store must tell the two apart.
    QCoro::Task<std::optional<QString>> read(QString, QString) override { throw StorageError(u"denied"_s); }
    QCoro::Task<> write(QString, QString, QString) override { throw StorageError(u"denied"_s); }
    QCoro::Task<> remove(QString, QString) override { throw StorageError(u"denied"_s); }
};

// Both sides are memory stores, so a test can count and read each one separately. The store takes
// the keychain first and the file second, and the test keeps its own pointers to both.
class FallbackSecretStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<MemorySecretStore> keychain = std::make_shared<MemorySecretStore>();
    std::shared_ptr<MemorySecretStore> file = std::make_shared<MemorySecretStore>();
    FallbackSecretStore store{keychain, file};
};

TEST_F(FallbackSecretStoreTest, WithAKeychainSecretsStayOutOfTheFile) {
    test::await(store.write(origin, u"accessToken"_s, u"tok"_s));
    EXPECT_EQ(keychain->size(), 1);
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(test::await(store.read(origin, u"accessToken"_s)), u"tok"_s);
    test::await(store.remove(origin, u"accessToken"_s));
    // The removal has to reach the keychain, not just hide the entry from the store's own reads.
    EXPECT_EQ(keychain->size(), 0);
    EXPECT_FALSE(store.usesFallback());
}

TEST_F(FallbackSecretStoreTest, WithoutServiceUsesTheFileForTheRestOfTheRunAndWarnsOncePerProcess) {
    // The warning flag belongs to the process, so an earlier test may have set it already.
    // Remembering it keeps the expected message count right in whatever order the tests run.
    const bool warnedBefore = FallbackSecretStore::hasWarned();
    test::LogCapture log("plix.storage");
    keychain->setUnavailable(true);
    // The write succeeds although the keychain is gone; the caller sees no error, only
    // usesFallback tells.
    test::await(store.write(origin, u"accessToken"_s, u"secret-token-1"_s));
    EXPECT_TRUE(store.usesFallback());
    EXPECT_EQ(test::await(file->read(origin, u"accessToken"_s)), u"secret-token-1"_s);

    // Sticky: a service that shows up later is not used in this run.
    keychain->setUnavailable(false);
    test::await(store.write(origin, u"refreshToken"_s, u"secret-token-2"_s));
    // Nothing arrived in the keychain although it works again. Going back to it in mid-run would
    // spread one session's tokens over two places.
    EXPECT_EQ(keychain->size(), 0);
    EXPECT_EQ(test::await(store.read(origin, u"refreshToken"_s)), u"secret-token-2"_s);

    // A second store in the same process falls back without a second warning.
    auto otherKeychain = std::make_shared<MemorySecretStore>();
    otherKeychain->setUnavailable(true);
    FallbackSecretStore other(otherKeychain, std::make_shared<MemorySecretStore>());
    test::await(other.write(origin, u"accessToken"_s, u"secret-token-3"_s));
    EXPECT_TRUE(other.usesFallback());

    EXPECT_TRUE(FallbackSecretStore::hasWarned());
    // Two stores have fallen back by now, yet there is at most one message: one if this test was
    // the first to cause it, none if the warning came earlier.
    EXPECT_EQ(log.messages().size(), warnedBefore ? 0 : 1);
    // The three values written above share this prefix, so one search shows that no secret reached
    // the log.
    for (const QString &message : log.messages())
        EXPECT_FALSE(message.contains(u"secret-token"_s)) << message.toStdString();
}

TEST_F(FallbackSecretStoreTest, ServiceMissingOnReadStillFindsNothingButSwitches) {
    keychain->setUnavailable(true);
    // An absent service is no error for the reader: the answer comes from the file, which is empty
    // here.
    EXPECT_EQ(test::await(store.read(origin, u"accessToken"_s)), std::nullopt);
    EXPECT_TRUE(store.usesFallback());
}

TEST_F(FallbackSecretStoreTest, FileCopyWinsUntilTheKeychainIsWrittenAgain) {
    // Left by a run without a secret service, and a stale keychain entry (a
    // write that finished after its time-out).
    test::await(file->write(origin, u"refreshToken"_s, u"newer"_s));
    // The two copies differ, so the read below shows which side is asked first.
    test::await(keychain->write(origin, u"refreshToken"_s, u"stale"_s));
    EXPECT_EQ(test::await(store.read(origin, u"refreshToken"_s)), u"newer"_s);

    // A successful keychain write must also delete the file's copy. As the file wins on reading,
    // "newer" would otherwise go on hiding "newest".
    test::await(store.write(origin, u"refreshToken"_s, u"newest"_s));
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(test::await(keychain->read(origin, u"refreshToken"_s)), u"newest"_s);
    EXPECT_EQ(test::await(store.read(origin, u"refreshToken"_s)), u"newest"_s);
}

TEST_F(FallbackSecretStoreTest, ReadFallsThroughToTheKeychainAndRemoveClearsBoth) {
    // The access token is only in the keychain. The refresh token is put in both places, so its
    // removal has to clear two copies; one left behind would come back on the next read.
    test::await(keychain->write(origin, u"accessToken"_s, u"kc"_s));
    test::await(file->write(origin, u"refreshToken"_s, u"f"_s));
    EXPECT_EQ(test::await(store.read(origin, u"accessToken"_s)), u"kc"_s);
    test::await(keychain->write(origin, u"refreshToken"_s, u"kc2"_s));
    test::await(store.remove(origin, u"refreshToken"_s));
    test::await(store.remove(origin, u"accessToken"_s));
    EXPECT_EQ(keychain->size(), 0);
    EXPECT_EQ(file->size(), 0);
}

TEST(FallbackSecretStoreRefusalTest, ARefusingKeychainSendsThatWriteToTheFileAndTheNextOneTriesAgain) {
    auto keychain = std::make_shared<MemorySecretStore>();
    auto file = std::make_shared<MemorySecretStore>();
    {
        // The file store is shared with the second half of the test and plays the part of the disk
        // that lasts from one run to the next.
        FallbackSecretStore store(std::make_shared<RefusingSecretStore>(), file);
        test::await(store.write(origin, u"accessToken"_s, u"tok"_s));
        EXPECT_EQ(test::await(file->read(origin, u"accessToken"_s)), u"tok"_s);
        // The keychain's read would throw, but the file holds a copy and the read gives that.
        EXPECT_EQ(test::await(store.read(origin, u"accessToken"_s)), u"tok"_s);
        // A refusal is not a missing service, so the store has not switched over and will try the
        // keychain on the next write.
        EXPECT_FALSE(store.usesFallback());
    }
    // The keychain answers again in a later run: the write goes there and
    // takes the file's copy away.
    FallbackSecretStore store(keychain, file);
    test::await(store.write(origin, u"accessToken"_s, u"tok2"_s));
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(test::await(store.read(origin, u"accessToken"_s)), u"tok2"_s);
}

// The real pair as the composition root builds it, on a bus of the test's
// own without a secret service, so the file takes the secrets.
class FallbackOverRealStoresTest : public ::testing::Test {
protected:
    // Members are built in this order: the bus is up before a test creates a keychain store, and
    // the folder name needs the temporary directory's path.
    test::PrivateSessionBus bus;
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/data"_s;
    ManualClock clock;
};

TEST_F(FallbackOverRealStoresTest, KeepsCallOrderAndOutlivesTheStore) {
    const QString service = u"plix-test://fallback-order"_s;
    std::vector<QCoro::Task<>> changes;
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    {
        FallbackSecretStore store(std::make_shared<KeychainSecretStore>(clock),
                                  std::make_shared<FileSecretStore>(folder));
        // Nothing is awaited in the loop, so all the calls are queued together. Read i must still
        // give the value of write i, for example "t2" for the third, and not "t4", which was the
        // last one written.
        for (int i = 0; i < 5; ++i) {
            changes.push_back(store.write(service, u"token"_s, u"t%1"_s.arg(i)));
            reads.push_back(store.read(service, u"token"_s));
        }
        // Queued behind the five pairs, so it must not disturb their reads, while the read after
        // it must find nothing.
        changes.push_back(store.remove(service, u"token"_s));
        reads.push_back(store.read(service, u"token"_s));
    } // destroyed with work still queued: it finishes anyway
    for (auto &change : changes)
        test::await(std::move(change), 5000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(test::await(std::move(reads[i]), 5000), u"t%1"_s.arg(i));
    // The sixth read, the one queued after the removal.
    EXPECT_EQ(test::await(std::move(reads.back()), 5000), std::nullopt);
}

TEST_F(FallbackOverRealStoresTest, TokensSurviveARestart) {
    const QString service = u"plix-test://fallback-restart"_s;
    {
        FallbackSecretStore store(std::make_shared<KeychainSecretStore>(clock),
                                  std::make_shared<FileSecretStore>(folder));
        test::await(store.write(service, u"refreshToken"_s, u"r-1"_s), 5000);
        // The mode is checked only if the file was really used; a keychain that took the token
        // would leave no file to look at.
        if (store.usesFallback()) {
            EXPECT_EQ(test::fileMode(folder + u"/secrets.json"_s), 0600);
        }
    }
    // A new store knows nothing of the earlier one's fallback, so it has to find the token from
    // what was left on disk.
    FallbackSecretStore store(std::make_shared<KeychainSecretStore>(clock), std::make_shared<FileSecretStore>(folder));
    EXPECT_EQ(test::await(store.read(service, u"refreshToken"_s), 5000), u"r-1"_s);
    test::await(store.remove(service, u"refreshToken"_s), 5000);
    EXPECT_EQ(test::await(store.read(service, u"refreshToken"_s), 5000), std::nullopt);
}

// Every secret service that will not keep the tokens: each write still
// succeeds, in the private file, and reading finds it there.
class FallbackOverAnUnhelpfulSecretServiceTest : public FallbackOverRealStoresTest,
                                                 public ::testing::WithParamInterface<const char *> {};

// The parameter names the mood of the fake service, and each mood must end the same way: the write
// succeeds and the token is in the file.
TEST_P(FallbackOverAnUnhelpfulSecretServiceTest, TheTokensGoToThePrivateFile) {
    ASSERT_TRUE(bus.startFakeSecretService(QString::fromUtf8(GetParam())));
    const QString service = u"plix-test://fallback-unhelpful"_s;
    FallbackSecretStore store(std::make_shared<KeychainSecretStore>(clock), std::make_shared<FileSecretStore>(folder));
    // Lets the test watch for the end of the write without awaiting the task, which would block
    // before the clock can be moved.
    bool written = false;
    // Named: the coroutine keeps a reference to the lambda's captures.
    const auto writeOnce = [&]() -> QCoro::Task<> {
        co_await store.write(service, u"tokens"_s, u"t-1"_s);
        written = true;
    };
    auto write = writeOnce();
    // A silent service gets its full time limit.
    if (!test::waitUntil([&] { return written; }, 1000))
        clock.advance(KeychainSecretStore::defaultTimeoutMs);
    test::await(std::move(write), 5000);
    EXPECT_EQ(test::fileMode(folder + u"/secrets.json"_s), 0600);
    // A separate store on the same folder, so the token is looked up on disk and not through the
    // store under test.
    FileSecretStore file(folder);
    EXPECT_EQ(test::await(file.read(service, u"tokens"_s)), u"t-1"_s);
    EXPECT_EQ(test::await(store.read(service, u"tokens"_s), 5000), u"t-1"_s);
}

// Each name is handed to the fake service as its mood; a further mood that keeps no tokens can be
// added here.
INSTANTIATE_TEST_SUITE_P(Moods, FallbackOverAnUnhelpfulSecretServiceTest,
                         ::testing::Values("locked", "refusing", "silent"));

TEST_F(FallbackOverRealStoresTest, AnOpenSecretServiceKeepsTheTokensOutOfTheFile) {
    ASSERT_TRUE(bus.startFakeSecretService(u"open"_s));
    const QString service = u"plix-test://fallback-open"_s;
    FallbackSecretStore store(std::make_shared<KeychainSecretStore>(clock), std::make_shared<FileSecretStore>(folder));
    test::await(store.write(service, u"tokens"_s, u"t-1"_s), 5000);
    EXPECT_FALSE(store.usesFallback());
    FileSecretStore file(folder);
    // The lookup goes to the file store directly, because a read through the fallback store would
    // find the token in either place.
    EXPECT_EQ(test::await(file.read(service, u"tokens"_s)), std::nullopt);
    EXPECT_EQ(test::await(store.read(service, u"tokens"_s), 5000), u"t-1"_s);
}

} // namespace
} // namespace plix
