/*
 * Decides whether debug tools are available and keeps the unlock flag behind that decision. The
 * flag comes from storage through hydrate() and from the launch configuration through
 * applyLaunchFlag(); both work on one shared State.
 */
#include "core/env/debug_access.h"

#include "core/build_config.h"
#include "core/env/environment_state.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {

DebugAccessStore::DebugAccessStore(KeyValueStore &store) : store_(store) {}

QCoro::Task<> DebugAccessStore::hydrate() {
    // This reference keeps the State alive if the store is destroyed during the await.
    const std::shared_ptr<State> state = state_;
    if (state->hydrated)
        co_return;
    // Set before the await, so a second call meanwhile returns at once without reading again.
    state->hydrated = true;
    std::optional<QString> stored;
    try {
        stored = co_await store_.get(DEBUG_UNLOCK_STORAGE_KEY);
    } catch (const std::exception &) {
        co_return; // stays locked
    }
    // Checked after the read, because a launch flag may arrive while it is pending.
    if (!state->launchFlagApplied)
        state->unlocked = stored == u"true"_s;
}

QCoro::Task<> DebugAccessStore::applyLaunchFlag(std::optional<bool> enabled) {
    const std::shared_ptr<State> state = state_;
    if (!enabled)
        co_return;
    state->launchFlagApplied = true;
    if (*enabled == state->unlocked)
        co_return;
    // Changed before the write, so unlocked() does not wait for storage.
    state->unlocked = *enabled;
    try {
        if (*enabled)
            co_await store_.set(DEBUG_UNLOCK_STORAGE_KEY, u"true"_s);
        else
            co_await store_.remove(DEBUG_UNLOCK_STORAGE_KEY);
    } catch (const std::exception &) {
        // The flag holds for this run; the next launch configuration repeats it.
    }
}

std::optional<bool> readDebugEntryFlag(const QJsonValue &launchConfig) {
    const QJsonValue enabled = launchConfig.toObject().value(u"debugEntry"_s).toObject().value(u"enabled"_s);
    if (!enabled.isBool())
        return std::nullopt;
    return enabled.toBool();
}

bool isDebugToolsEnabled(const DebugAccessStore &access) {
    return buildDebugToolsEnabled() || access.unlocked() || getCurrentEnvironment() != DEFAULT_ENVIRONMENT;
}

} // namespace plix
