/*
 * Keeps the chosen environment, its address table and the overrides, and works out addresses from
 * them on every call. An overridden address comes first, then the table entry of the current
 * environment. The free functions forward to one shared EnvironmentState, so a change made through
 * one is seen by the others. Nothing here locks, so callers must not change the state from several
 * threads at once.
 */
#include "core/env/environment_state.h"

namespace plix {

EnvironmentState::EnvironmentState(EnvironmentMap table, EnvironmentOverride buildOverride)
    : table_(std::move(table)), buildOverride_(std::move(buildOverride)), current_(DEFAULT_ENVIRONMENT) {}

void EnvironmentState::setCurrent(const QString &environment) {
    if (environment == current_ || !isAppEnvironment(environment))
        return;
    // Stored before the listeners run, so one that resolves an address already gets the new
    // environment's.
    current_ = environment;
    // A copy, so listeners may subscribe or unsubscribe while being told.
    const auto listeners = listeners_;
    for (const auto &[id, listener] : listeners)
        listener(current_);
}

std::function<void()> EnvironmentState::subscribe(Listener listener) {
    // Ids only grow, so calling a remover twice erases nothing the second time.
    const quint64 id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return [this, id] { listeners_.erase(id); };
}

void EnvironmentState::setTable(EnvironmentMap table) {
    // Listeners aren't told of a new table; they follow the environment name only.
    table_ = std::move(table);
}

void EnvironmentState::setRuntimeOverride(const EnvironmentOverride &addresses) {
    runtimeOverride_ = addresses;
}

std::optional<EnvironmentOverride> EnvironmentState::override() const {
    // Each address is chosen separately: a run-time API origin can stand beside a build-time
    // realtime URL.
    EnvironmentOverride effective{runtimeOverride_.apiBaseUrl ? runtimeOverride_.apiBaseUrl : buildOverride_.apiBaseUrl,
                                  runtimeOverride_.wsUrl ? runtimeOverride_.wsUrl : buildOverride_.wsUrl};
    if (effective.isEmpty())
        return std::nullopt;
    return effective;
}

QString EnvironmentState::resolveApiBaseUrl() const {
    if (const auto addresses = override(); addresses && addresses->apiBaseUrl)
        return *addresses->apiBaseUrl;
    // QMap::value gives a default entry for a missing name, so without an override the address is
    // empty until setTable has filled the table.
    return table_.value(current_).apiBaseUrl;
}

QString EnvironmentState::resolveWsUrl() const {
    if (const auto addresses = override(); addresses && addresses->wsUrl)
        return *addresses->wsUrl;
    return table_.value(current_).wsUrl;
}

EnvironmentState &environmentState() {
    static EnvironmentState state({}, buildEnvironmentOverride());
    return state;
}

QString getCurrentEnvironment() {
    return environmentState().current();
}

void setCurrentEnvironment(const QString &environment) {
    environmentState().setCurrent(environment);
}

std::function<void()> subscribeEnvironmentChange(EnvironmentState::Listener listener) {
    return environmentState().subscribe(std::move(listener));
}

std::optional<EnvironmentOverride> getEnvironmentOverride() {
    return environmentState().override();
}

QString resolveApiBaseUrl() {
    return environmentState().resolveApiBaseUrl();
}

QString resolveWsUrl() {
    return environmentState().resolveWsUrl();
}

} // namespace plix
