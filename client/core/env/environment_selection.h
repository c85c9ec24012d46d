#pragma once

#include "core/async/single_flight.h"
#include "core/env/environment_state.h"
#include "core/storage/key_value_store.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace plix {

inline const QString ENVIRONMENT_STORAGE_KEY = QStringLiteral("@plix/debug_network_env_v1");

// The persisted environment choice and the start-up load that applies it.
class EnvironmentSelection {
public:
    EnvironmentSelection(EnvironmentState &state, KeyValueStore &store);

    // "dev", "prod" or nothing (also when the store fails).
    QCoro::Task<std::optional<QString>> loadPersistedEnvironment();
    // Store failures are ignored.
    QCoro::Task<> persistEnvironment(QString environment);

    // Applies the persisted choice once; concurrent callers share one load,
    // and a selection applied meanwhile wins over what the load read.
    QCoro::Task<> ensureEnvironmentReady();
    QCoro::Task<> applyEnvironmentSelection(QString environment);

    bool isSettled() const { return *settled_; }

private:
    EnvironmentState &state_;
    KeyValueStore &store_;
    // Shared with running loads, which outlive nothing they do not own.
    std::shared_ptr<bool> settled_ = std::make_shared<bool>(false);
    SingleFlight<void> load_;
};

} // namespace plix
