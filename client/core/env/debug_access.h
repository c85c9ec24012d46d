#pragma once

#include "core/storage/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>

#include <memory>
#include <optional>

namespace plix {

inline const QString DEBUG_UNLOCK_STORAGE_KEY = QStringLiteral("@plix/debug_unlocked_v1");

// Whether the environment debug screens are unlocked on this device.
class DebugAccessStore {
public:
    explicit DebugAccessStore(KeyValueStore &store);

    bool unlocked() const { return state_->unlocked; }
    // Reads the persisted flag once; a read failure leaves it locked, and a
    // launch flag applied first wins.
    QCoro::Task<> hydrate();
    // The launch configuration's debugEntry.enabled; nothing changes nothing.
    QCoro::Task<> applyLaunchFlag(std::optional<bool> enabled);

private:
    struct State {
        bool unlocked = false;
        bool hydrated = false;
        bool launchFlagApplied = false;
    };
    KeyValueStore &store_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// debugEntry.enabled of a launch configuration, when it is a boolean.
std::optional<bool> readDebugEntryFlag(const QJsonValue &launchConfig);

// True for a debug build, an unlocked device, or a non-default environment.
bool isDebugToolsEnabled(const DebugAccessStore &access);

} // namespace plix
