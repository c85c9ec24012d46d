#pragma once

#include "core/storage/key_value_store.h"

#include <functional>
#include <memory>

namespace plix::app {

// The profile's store, telling when a large value has been read or written
// (the kept island list): the copies that took are free once it has. Every
// call goes straight through, so the store's order holds.
class LargeValueWatch final : public KeyValueStore {
public:
    // Values of at least this many characters count as large.
    static constexpr qsizetype kLargeChars = 256 * 1024;

    LargeValueWatch(std::unique_ptr<KeyValueStore> store, std::function<void()> largeValueDone);

    QCoro::Task<std::optional<QString>> get(QString key) override;
    QCoro::Task<> set(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QStringList> keys(QString prefix = {}) override;
    QCoro::Task<> removeMany(QStringList keys) override;

private:
    std::unique_ptr<KeyValueStore> store_;
    // Shared with calls under way, which may end after this watch.
    std::shared_ptr<const std::function<void()>> largeValueDone_;
};

} // namespace plix::app
