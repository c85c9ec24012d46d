#pragma once

#include "core/async/deferred.h"
#include "core/storage/memory_key_value_store.h"

namespace plix::test {

// The profile's store, whose answers to reads wait until released. Like the
// real one it keeps call order: a read sees what was there when it was made.
class HeldReads final : public KeyValueStore {
public:
    QCoro::Task<std::optional<QString>> get(QString key) override {
        auto reading = inner.get(std::move(key));
        const std::optional<QString> value = co_await std::move(reading);
        auto waiting = released.wait(AbortSignal());
        co_await std::move(waiting);
        co_return value;
    }
    QCoro::Task<> set(QString key, QString value) override { return inner.set(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key) override { return inner.remove(std::move(key)); }
    QCoro::Task<QStringList> keys(QString prefix) override { return inner.keys(std::move(prefix)); }
    QCoro::Task<> removeMany(QStringList keys) override { return inner.removeMany(std::move(keys)); }

    MemoryKeyValueStore inner;
    Deferred<> released;
};

} // namespace plix::test
