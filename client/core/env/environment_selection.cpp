/*
 * Restores the saved environment name at start-up and records later choices. An explicit selection
 * sets the shared flag behind settled_, and a load still waiting on the store then drops what it
 * read.
 */
#include "core/env/environment_selection.h"

namespace plix {

EnvironmentSelection::EnvironmentSelection(EnvironmentState &state, KeyValueStore &store)
    : state_(state), store_(store) {}

QCoro::Task<std::optional<QString>> EnvironmentSelection::loadPersistedEnvironment() {
    try {
        const std::optional<QString> stored = co_await store_.get(ENVIRONMENT_STORAGE_KEY);
        // A stored name that is not a known environment counts as nothing stored, so the caller
        // falls back to the default.
        if (stored && isAppEnvironment(*stored))
            co_return stored;
    } catch (const std::exception &) {
        // A broken store leaves the default environment.
    }
    co_return std::nullopt;
}

QCoro::Task<> EnvironmentSelection::persistEnvironment(QString environment) {
    try {
        co_await store_.set(ENVIRONMENT_STORAGE_KEY, environment);
    } catch (const std::exception &) {
        // The choice still holds for this run.
    }
}

QCoro::Task<> EnvironmentSelection::ensureEnvironmentReady() {
    if (*settled_)
        co_return;
    co_await load_.run([this]() -> QCoro::Task<> {
        // Taken before the await: if the lock fails afterwards, this object is gone and state_
        // must not be touched.
        const std::weak_ptr<bool> alive = settled_;
        const std::optional<QString> persisted = co_await loadPersistedEnvironment();
        const auto settled = alive.lock();
        if (!settled || *settled)
            co_return; // gone, or an explicit selection came first
        state_.setCurrent(persisted.value_or(DEFAULT_ENVIRONMENT));
        *settled = true;
    });
}

QCoro::Task<> EnvironmentSelection::applyEnvironmentSelection(QString environment) {
    // State and flag change before the write suspends, so a load resuming meanwhile cannot
    // overwrite the choice.
    state_.setCurrent(environment);
    *settled_ = true;
    co_await persistEnvironment(environment);
}

} // namespace plix
