#pragma once

#include "core/env/environment_overrides.h"
#include "core/env/environment_table.h"

#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>

namespace plix {

// The current service environment and the addresses it resolves to. Read at
// every request, so a switch takes effect at the next one.
class EnvironmentState {
public:
    using Listener = std::function<void(const QString &environment)>;

    EnvironmentState(EnvironmentMap table, EnvironmentOverride buildOverride);

    QString current() const { return current_; }
    // Stores a known environment name and tells every listener when it differs.
    void setCurrent(const QString &environment);
    // Returns the function that removes the listener; it must not outlive this object.
    std::function<void()> subscribe(Listener listener);

    // Run-time overrides win over the build-time ones, address by address.
    void setRuntimeOverride(const EnvironmentOverride &addresses);
    // Nothing when no address is overridden.
    std::optional<EnvironmentOverride> override() const;

    QString resolveApiBaseUrl() const;
    QString resolveWsUrl() const;
    const EnvironmentMap &table() const { return table_; }
    // The market's table; the current environment stays.
    void setTable(EnvironmentMap table);

private:
    EnvironmentMap table_;
    EnvironmentOverride buildOverride_;
    EnvironmentOverride runtimeOverride_;
    QString current_;
    std::map<quint64, Listener> listeners_;
    quint64 nextListenerId_ = 0;
};

// The process-wide state over the build-time overrides, with no table until
// the front end applies its market (applyMarket).
EnvironmentState &environmentState();

QString getCurrentEnvironment();
void setCurrentEnvironment(const QString &environment);
std::function<void()> subscribeEnvironmentChange(EnvironmentState::Listener listener);
std::optional<EnvironmentOverride> getEnvironmentOverride();
QString resolveApiBaseUrl();
QString resolveWsUrl();

} // namespace plix
