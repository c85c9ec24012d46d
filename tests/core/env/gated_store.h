#pragma once

#include "core/async/deferred.h"
#include "core/storage/memory_key_value_store.h"

namespace plix::test {

// A memory store whose reads wait for `gate` while `holdReads` is set, and
// which records the order of the calls it gets.
class GatedStore final : public KeyValueStore {
public:
    MemoryKeyValueStore memory;
    bool holdReads = false;
    Deferred<> gate;
    int reads = 0;
    QStringList calls;

    QCoro::Task<std::optional<QString>> get(QString key) override {
        ++reads;
        calls << QStringLiteral("get ") + key;
        if (holdReads)
            co_await gate;
        co_return co_await memory.get(key);
    }
    QCoro::Task<> set(QString key, QString value) override {
        calls << QStringLiteral("set ") + key;
        return memory.set(key, value);
    }
    QCoro::Task<> remove(QString key) override {
        calls << QStringLiteral("remove ") + key;
        return memory.remove(key);
    }
    QCoro::Task<QStringList> keys(QString prefix) override {
        calls << QStringLiteral("keys");
        return memory.keys(prefix);
    }
    QCoro::Task<> removeMany(QStringList keys) override {
        calls << QStringLiteral("removeMany ") + keys.join(u',');
        return memory.removeMany(keys);
    }
};

} // namespace plix::test
