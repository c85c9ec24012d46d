#pragma once

#include "core/async/abort_signal.h"
#include "core/async/serial_queue.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {

class KeyValueStore;

// Intents kept across restarts are valid for a day.
inline constexpr qint64 kStoredIntentTtlMs = 86'400'000;

// True when `at` is not in the future and less than `ttlMs` old.
bool isFreshIntent(qint64 at, qint64 nowMs, qint64 ttlMs = kStoredIntentTtlMs);

// One stored intent under one key: writes, removals and reads run one after
// another in call order, so the stored copy always ends as the last call left
// it. A storage failure is logged and leaves the intent in memory only.
class PersistedIntentSlot {
public:
    // `kv` must outlive the slot.
    PersistedIntentSlot(KeyValueStore &kv, QString key);

    void write(QJsonObject value);
    void remove();
    // The stored object, or none when absent, unreadable or the store failed.
    // An abort of `signal` ends the wait with its reason.
    QCoro::Task<std::optional<QJsonObject>> read(AbortSignal signal = {});
    // Settles once every call made so far has reached the store.
    QCoro::Task<> flushed();

private:
    KeyValueStore &kv_;
    QString key_;
    SerialQueue queue_;
};

} // namespace plix
