#include "core/env/environment_switch.h"

namespace plix {

bool isKeptAcrossEnvironments(const QString &key) {
    if (ENVIRONMENT_SWITCH_KEEP_KEYS.contains(key))
        return true;
    for (const QString &prefix : ENVIRONMENT_SWITCH_KEEP_PREFIXES) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

QCoro::Task<> clearCrossEnvCache(KeyValueStore &store) {
    try {
        const QStringList keys = co_await store.keys(QString());
        QStringList doomed;
        for (const QString &key : keys) {
            if (!isKeptAcrossEnvironments(key))
                doomed << key;
        }
        if (!doomed.isEmpty())
            co_await store.removeMany(doomed);
    } catch (const std::exception &) {
        // Leftovers of the old environment are scoped by origin anyway.
    }
}

QCoro::Task<> switchEnvironmentWithReset(EnvironmentSwitchSteps steps, QString environment) {
    if (steps.closeRealtime)
        steps.closeRealtime();
    if (steps.signOut) {
        try {
            co_await steps.signOut();
        } catch (const std::exception &) {
            // Signing out of the old environment may fail; the reset goes on.
        }
    }
    co_await clearCrossEnvCache(*steps.store);
    co_await steps.selection->applyEnvironmentSelection(environment);
}

} // namespace plix
