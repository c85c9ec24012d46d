#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

// The client's persistent key-value store: string keys and string values.
// Keys are "@plix/<feature>.v<n>[/<scope>]" or "plix.<feature>"; they are data,
// never file names. Operations of one store take effect in call order, so a
// get issued after a set sees it even when the set was not awaited. Failures
// throw StorageError.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The value stored under `key`, or nullopt.
    virtual QCoro::Task<std::optional<QString>> get(QString key) = 0;
    virtual QCoro::Task<> set(QString key, QString value) = 0;
    // Removing a missing key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    // The keys that start with `prefix` (every key when it is empty), sorted.
    // Callers hold the interface, so the default lives here only.
    virtual QCoro::Task<QStringList> keys(QString prefix = {}) = 0;
    // Removes all of `keys` at once: either all are gone afterwards or, on a
    // failure, none.
    virtual QCoro::Task<> removeMany(QStringList keys) = 0;
};

} // namespace plix
