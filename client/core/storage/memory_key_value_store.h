#pragma once

#include "core/storage/key_value_store.h"

#include <QtCore/QMap>

namespace plix {

// A key-value store in memory for tests of other components. Every operation
// completes before it returns. setFailure() makes operations fail, to test
// how callers handle a broken disk.
class MemoryKeyValueStore final : public KeyValueStore {
public:
    QCoro::Task<std::optional<QString>> get(QString key) override;
    QCoro::Task<> set(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QStringList> keys(QString prefix) override;
    QCoro::Task<> removeMany(QStringList keys) override;

    // While set, every operation throws StorageError with this message.
    void setFailure(std::optional<QString> message) { failure_ = std::move(message); }
    // The stored entries, for assertions.
    const QMap<QString, QString> &entries() const { return entries_; }

private:
    void throwIfFailing() const;

    QMap<QString, QString> entries_;
    std::optional<QString> failure_;
};

} // namespace plix
