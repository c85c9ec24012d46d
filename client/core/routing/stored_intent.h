#pragma once

#include "core/async/lifetime.h"
#include "core/routing/persisted_intent_slot.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

#include <functional>
#include <optional>
#include <utility>

namespace plix {

// What every intent kept across restarts shares: the pending intent in
// memory, its stored copy written in call order, and the one hydration at
// start-up. The stores built on it keep only their own rules: what they
// accept, how an intent is written and read, and when it is still wanted.
template<typename T>
class StoredIntent {
public:
    // Reads a stored object; none when it is not a well-formed intent.
    using Read = std::function<std::optional<T>(const QJsonObject &)>;
    // Whether an intent read back is still worth keeping.
    using Wanted = std::function<bool(const T &)>;

    // `kv` must outlive the object.
    StoredIntent(KeyValueStore &kv, QString key, Read read, Wanted wanted)
        : slot_(kv, std::move(key)), read_(std::move(read)), wanted_(std::move(wanted)) {}

    const std::optional<T> &pending() const { return pending_; }
    // Makes `intent` the pending one and `stored` its stored copy.
    void keep(T intent, QJsonObject stored) {
        ++changes_;
        pending_ = std::move(intent);
        slot_.write(std::move(stored));
    }
    // Takes the pending intent and deletes the stored copy.
    std::optional<T> take() {
        ++changes_;
        slot_.remove();
        return std::exchange(pending_, std::nullopt);
    }

    // Adopts the stored intent unless something was kept or taken meanwhile;
    // deletes a stored one that does not read or is no longer wanted.
    // Destroying the object, or aborting `signal`, ends it with AbortError.
    QCoro::Task<> hydrate(AbortSignal signal = {});
    // Settles once every write and removal so far has reached the store.
    QCoro::Task<> flushed() { return slot_.flushed(); }

private:
    PersistedIntentSlot slot_;
    Read read_;
    Wanted wanted_;
    std::optional<T> pending_;
    quint64 changes_ = 0;
    Lifetime lifetime_;
};

template<typename T>
QCoro::Task<> StoredIntent<T>::hydrate(AbortSignal signal) {
    const AbortSignal alive = lifetime_.joined(signal);
    const quint64 before = changes_;
    auto reading = slot_.read(alive);
    const std::optional<QJsonObject> stored = co_await std::move(reading);
    alive.throwIfAborted();
    if (!stored || changes_ != before || pending_)
        co_return;
    std::optional<T> candidate = read_(*stored);
    if (candidate && wanted_(*candidate)) {
        pending_ = std::move(candidate);
        co_return;
    }
    slot_.remove();
}

} // namespace plix
