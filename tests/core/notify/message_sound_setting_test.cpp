/*
 * Exercises a sound switch that is kept in a key-value store and read from it once. Most checks
 * run on a plain in-memory store; a gated one holds a read open so that a choice can be made in
 * the middle of it.
 */
#include "core/async/deferred.h"
#include "core/notify/message_sound_setting.h"
#include "core/storage/memory_key_value_store.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

const QString kKey = MessageSoundSetting::kStorageKey.toString();

// Reads wait until the test opens the gate.
class GatedStore final : public KeyValueStore {
public:
    MemoryKeyValueStore inner;
    // Only get() waits for this; writes go straight through and can finish while a read is still
    // held.
    Deferred<void> gate;
    QCoro::Task<std::optional<QString>> get(QString key) override {
        co_await gate;
        co_return co_await inner.get(std::move(key));
    }
    QCoro::Task<> set(QString key, QString value) override { return inner.set(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key) override { return inner.remove(std::move(key)); }
    QCoro::Task<QStringList> keys(QString prefix) override { return inner.keys(std::move(prefix)); }
    QCoro::Task<> removeMany(QStringList keys) override { return inner.removeMany(std::move(keys)); }
};

TEST(MessageSoundSetting, StoredZeroTurnsItOffAndTurningItOnRemovesTheKey) {
    struct Case {
        std::optional<QString> stored;
        bool enabled;
    };
    // A missing key means on, just like "1"; only "0" turns the sound off.
    for (const Case &c : {Case{std::nullopt, true}, Case{u"0"_s, false}, Case{u"1"_s, true}}) {
        MemoryKeyValueStore storage;
        if (c.stored)
            await(storage.set(kKey, *c.stored));
        MessageSoundSetting setting(storage);
        await(setting.hydrate());
        EXPECT_EQ(setting.enabled(), c.enabled) << c.stored.value_or(u"absent"_s).toStdString();
    }

    MemoryKeyValueStore storage;
    MessageSoundSetting setting(storage);
    setting.setEnabled(false);
    EXPECT_EQ(await(storage.get(kKey)), std::optional(u"0"_s));
    setting.setEnabled(true);
    EXPECT_EQ(await(storage.get(kKey)), std::nullopt);
}

TEST(MessageSoundSetting, AChoiceMadeWhileReadingWinsAndTheReadHappensOnce) {
    GatedStore storage;
    MessageSoundSetting setting(storage);
    // The read starts here and stops at the closed gate, so the choice below is made while it is
    // in progress.
    auto reading = setting.hydrate();
    setting.setEnabled(false);
    storage.gate.resolve();
    await(std::move(reading));
    EXPECT_FALSE(setting.enabled());
    EXPECT_EQ(await(storage.inner.get(kKey)), std::optional(u"0"_s));

    // With the key gone, a second read would fall back to on. Staying off shows that hydrate() did
    // not read again.
    await(storage.inner.remove(kKey));
    await(setting.hydrate());
    EXPECT_FALSE(setting.enabled()) << "read once per process";
}

} // namespace
