/*
 * Drives the session store over in-memory stores to pin down how a session is split, checked and
 * put together again. A save writes a JSON record with the user and cards to the key-value store
 * and the tokens to the secret store under the current origin. A load needs both halves and the
 * same user in each; unusable content counts as no session, while a store that cannot be read
 * throws. Many tests change one half directly and look at what the next load gives. The last two
 * hold a secret write open, to fix the order of a save and a clear and the end of a store during a
 * save.
 */
#include "core/session/session_store.h"

#include "session_test_support.h"
#include "core/async/deferred.h"
#include "core/session/space_cards.h"
#include "support/await.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::await;
using test::tokenFor;

class SessionStoreTest : public ::testing::Test {
protected:
    MemoryKeyValueStore storage;
    MemorySecretStore secrets;
    QString origin = u"https://api.test"_s;
    // Declared after the storage, secrets and origin it uses, so it is built last and destroyed
    // first. The lambda reads the member when it is called, so assigning origin later changes
    // where the tokens are looked up.
    std::unique_ptr<SessionStore> store = createSessionStore(storage, secrets, [this] { return origin; });

    // The token's subject equals userNo, which a load requires. Calls with the same user give
    // equal values, so one can be saved and another compared. The card's "extra" field shows that
    // cards come back whole.
    AuthSession session(const QString &userNo = u"42"_s) {
        return {.userNo = userNo,
                .accessToken = tokenFor(userNo),
                .refreshToken = u"refresh-"_s + userNo,
                .spaces = {QJsonObject{{u"spaceNo"_s, u"s1"_s}, {u"status"_s, u"MATCHED"_s}, {u"extra"_s, 1}}},
                .onboardingDecision = std::nullopt,
                .newUser = false};
    }

    std::optional<AuthSession> load() { return await(store->load()); }
};

TEST_F(SessionStoreTest, RoundTripsWithTheTokensOnlyInTheSecretStore) {
    await(store->save(session()));
    EXPECT_EQ(load(), session());

    // Looks past the store at the raw text. The match on "userNo":"42" also relies on the record
    // being compact JSON.
    const QString record = storage.entries().value(kSessionStorageKey);
    EXPECT_TRUE(record.contains(u"\"userNo\":\"42\""_s));
    EXPECT_FALSE(record.contains(u"refresh-42"_s));
    EXPECT_FALSE(record.contains(session().accessToken));
    // Both tokens share one secret entry, so they are written and removed together.
    EXPECT_EQ(secrets.size(), 1);

    // This save must replace the earlier secret entirely; a leftover refresh-42 would break the
    // comparison.
    AuthSession noRefresh = session();
    noRefresh.refreshToken = std::nullopt;
    await(store->save(noRefresh));
    EXPECT_EQ(load(), noRefresh);

    await(store->clear());
    EXPECT_TRUE(storage.entries().isEmpty());
    EXPECT_EQ(secrets.size(), 0);
    EXPECT_EQ(load(), std::nullopt);
}

// What a refresh re-reads: the tokens and their user, without the cards;
// nothing once the session is cleared or its tokens are gone.
TEST_F(SessionStoreTest, LoadingTheTokensLeavesTheCardsUnread) {
    await(store->save(session()));
    AuthSession tokensOnly = session();
    tokensOnly.spaces.clear();
    // The saved value was false, so nullopt here stands for "not read" rather than "not new".
    tokensOnly.newUser = std::nullopt;
    EXPECT_EQ(await(store->loadTokens()), tokensOnly);

    // Only the secret goes and the record stays, which shows that the record alone is not enough.
    await(secrets.remove(origin, kSessionTokensSecretName));
    EXPECT_EQ(await(store->loadTokens()), std::nullopt);
    // Saved again so that the next nullopt comes from clear() and not from the removal above.
    await(store->save(session()));
    await(store->clear());
    EXPECT_EQ(await(store->loadTokens()), std::nullopt);
}

TEST_F(SessionStoreTest, TheOldEntryIsDeletedAtEveryLoadAndNeverRead) {
    // The entry is well-formed JSON with a user in it, so finding no session shows that it is
    // ignored, not that it failed to parse.
    await(storage.set(kLegacySessionStorageKey, u"{\"userNo\":\"1\"}"_s));
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_FALSE(storage.entries().contains(kLegacySessionStorageKey));
}

TEST_F(SessionStoreTest, UnusableEntriesCountAsNoSession) {
    const struct {
        const char *name;
        // Each callback damages one half of a good session without going through the session
        // store, so the missing session can only come from that damage.
        std::function<void()> spoil;
    } cases[] = {
        {"record not JSON", [&] { await(storage.set(kSessionStorageKey, u"{oops"_s)); }},
         {"record without spaces", [&] { await(storage.set(kSessionStorageKey, u"{\"userNo\":\"42\"}"_s)); }},
         {"record with empty userNo", [&] { await(storage.set(kSessionStorageKey, u"{\"userNo\":\"\",\"spaces\":[]}"_s)); }},
         {"tokens gone", [&] { await(secrets.remove(origin, kSessionTokensSecretName)); }},
         {"tokens of another origin", [&] { origin = u"https://other.test"_s; }},
         {"tokens not JSON", [&] { await(secrets.write(origin, kSessionTokensSecretName, u"x"_s)); }},
         {"empty access token", [&] { await(secrets.write(origin, kSessionTokensSecretName, u"{\"accessToken\":\"\",\"refreshToken\":null}"_s)); }},
         {"tokens of another user", [&] {
              // These tokens read well on their own, but their subject is 43 while the record says
              // 42, so only comparing the two halves can reject them.
              await(secrets.write(origin, kSessionTokensSecretName,
                                  u"{\"accessToken\":\""_s + tokenFor(u"43"_s) + u"\",\"refreshToken\":null}"_s));
          }},
    };
    for (const auto &c : cases) {
        // Undoes the row that changes the origin; without this the later rows would save and load
        // under the other one. The save that follows then writes both halves afresh over what the
        // previous row spoiled.
        origin = u"https://api.test"_s;
        await(store->save(session()));
        c.spoil();
        EXPECT_EQ(load(), std::nullopt) << c.name;
    }
}

TEST_F(SessionStoreTest, ACardThatNoLongerReadsIsDroppedNotTheSession) {
    await(store->save(session()));
    QString record = storage.entries().value(kSessionStorageKey);
    // Puts a card without a spaceNo in front of the good one. The inserted trailing comma is valid
    // JSON only because the saved list already holds a card.
    record.replace(u"\"spaces\":["_s, u"\"spaces\":[{\"status\":\"MATCHED\"},"_s);
    await(storage.set(kSessionStorageKey, record));
    EXPECT_EQ(load(), session());
}

TEST_F(SessionStoreTest, TheStoredRecordStaysSmallWhateverTheIslandList) {
    const auto card = [](qsizetype i, qsizetype padding) {
        return QJsonObject{{u"spaceNo"_s, QString::number(i)}, {u"status"_s, u"MATCHED"_s},
                           {u"title"_s, QString(padding, u'x')}};
    };
    // The first row is cut by the number of cards, the second by their size. Each huge title has
    // 1,048,576 characters, so three come to 3,145,728, well under the 5,242,880 checked below,
    // and the other 37 cards are left out rather than failing the save.
    const struct {
        const char *name;
        qsizetype count;
        qsizetype padding;
        qsizetype storedCards;
    } cases[] = {
        {"more islands than kept", kMaxKeptIslands + 100, 0, kMaxKeptIslands},
        {"huge cards", 40, 1024 * 1024, 3},
    };
    for (const auto &c : cases) {
        AuthSession big = session();
        big.spaces.clear();
        for (qsizetype i = 0; i < c.count; ++i)
            big.spaces.append(card(i, c.padding));
        await(store->save(big));
        EXPECT_LT(storage.entries().value(kSessionStorageKey).size(), 5 * 1024 * 1024) << c.name;
        const auto loaded = load();
        // Fatal, because the lines below look inside the optional.
        ASSERT_TRUE(loaded) << c.name;
        ASSERT_EQ(loaded->spaces.size(), c.storedCards) << c.name;
        // The cards kept must be the front of the list in its old order, not just the right number
        // of them.
        EXPECT_EQ(loaded->spaces, big.spaces.first(c.storedCards)) << c.name;
    }
}

TEST_F(SessionStoreTest, AFailingReadPropagates) {
    await(store->save(session()));
    // Switched on after a good save, so the error comes from reading. An unreadable store must not
    // look like a signed-out one.
    storage.setFailure(u"disk gone"_s);
    EXPECT_THROW(load(), StorageError);
    // With the storage working again, the second error can only come from the secret store.
    storage.setFailure(std::nullopt);
    secrets.setUnavailable(true);
    EXPECT_THROW(load(), StorageError);
}

TEST_F(SessionStoreTest, ClearRemovesTheRecordEvenWhenTheSecretsFail) {
    await(store->save(session()));
    secrets.setUnavailable(true);
    // The error still reaches the caller, yet the record must be gone: a failure on the secret
    // side may not stop the other removal.
    EXPECT_THROW(await(store->clear()), StorageError);
    // Even with the secrets readable again, the missing record is enough for a load to find
    // nothing.
    secrets.setUnavailable(false);
    EXPECT_FALSE(storage.entries().contains(kSessionStorageKey));
    EXPECT_EQ(load(), std::nullopt);
}


// A secret store whose writes wait until the test lets them finish.
class HeldSecretStore final : public SecretStore {
public:
    Deferred<> release;
    QCoro::Task<std::optional<QString>> read(QString service, QString name) override {
        return inner.read(std::move(service), std::move(name));
    }
    // The arguments are taken by value, so they live in the coroutine while it waits. Reads and
    // removals are not held: a clear that failed to queue behind a save would finish its removal
    // before the held write landed.
    QCoro::Task<> write(QString service, QString name, QString secret) override {
        co_await release;
        co_await inner.write(std::move(service), std::move(name), std::move(secret));
    }
    QCoro::Task<> remove(QString service, QString name) override {
        return inner.remove(std::move(service), std::move(name));
    }

private:
    MemorySecretStore inner;
};

TEST(SessionStoreOrder, AClearStartedDuringASaveRunsAfterIt) {
    MemoryKeyValueStore storage;
    HeldSecretStore secrets;
    auto store = createSessionStore(storage, secrets, [] { return u"https://api.test"_s; });
    const AuthSession session{.userNo = u"42"_s, .accessToken = tokenFor(u"42"_s), .refreshToken = u"r"_s};

    auto saving = store->save(session);
    // Both calls start before the write is released. If the clear ran ahead, the resumed save
    // would put the session back after it.
    auto clearing = store->clear();
    secrets.release.resolve();
    await(std::move(saving));
    await(std::move(clearing));

    EXPECT_FALSE(storage.entries().contains(kSessionStorageKey));
    EXPECT_EQ(await(store->load()), std::nullopt);
}

// Quitting destroys the store and then its storage while a save may still be
// waiting for the secret store; the save must not come back to either.
TEST(SessionStoreOrder, ASaveThatResumesAfterItsStoreIsGoneTouchesNothing) {
    auto storage = std::make_unique<MemoryKeyValueStore>();
    // Outlives the session store on purpose: the held write resumes inside this object after the
    // other two are gone.
    HeldSecretStore secrets;
    auto store = createSessionStore(*storage, secrets, [] { return u"https://api.test"_s; });
    auto saving = store->save({.userNo = u"42"_s, .accessToken = tokenFor(u"42"_s), .refreshToken = u"r"_s});

    store.reset();
    storage.reset();
    secrets.release.resolve();
    // Gives the resumed save its chance to run. There is no expectation to check; the test passes
    // by getting through this without touching destroyed objects.
    test::drainEvents();
}

} // namespace
} // namespace plix
