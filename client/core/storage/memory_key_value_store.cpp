/*
 * Serves each operation from one ordered map, after a check for the simulated failure. The check
 * runs inside the coroutine body, so its StorageError is held in the returned task and reaches the
 * caller on co_await, not at the call.
 */
#include "core/storage/memory_key_value_store.h"

#include "core/errors/error.h"

namespace plix {

void MemoryKeyValueStore::throwIfFailing() const {
    if (failure_)
        throw StorageError(*failure_);
}

QCoro::Task<std::optional<QString>> MemoryKeyValueStore::get(QString key) {
    throwIfFailing();
    const auto it = entries_.constFind(key);
    co_return it == entries_.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryKeyValueStore::set(QString key, QString value) {
    throwIfFailing();
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryKeyValueStore::remove(QString key) {
    throwIfFailing();
    entries_.remove(key);
    co_return;
}

QCoro::Task<QStringList> MemoryKeyValueStore::keys(QString prefix) {
    throwIfFailing();
    QStringList result;
    // The map is sorted, so keys sharing a prefix are adjacent and the scan can stop at the first
    // mismatch. An empty prefix lists every key.
    for (auto it = entries_.lowerBound(prefix); it != entries_.cend() && it.key().startsWith(prefix); ++it)
        result.append(it.key());
    co_return result;
}

QCoro::Task<> MemoryKeyValueStore::removeMany(QStringList keys) {
    throwIfFailing();
    for (const QString &key : keys)
        entries_.remove(key);
    co_return;
}

} // namespace plix
