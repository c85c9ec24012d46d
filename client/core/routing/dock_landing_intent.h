#pragma once

#include "core/env/market.h"
#include "core/routing/stored_intent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace plix {

class Clock;
class KeyValueStore;

// A dock link to land on after sign-in. Every field is an id or a short
// name checked against a pattern before it is kept.
struct DockLanding {
    QString page; // "dock", "post", "topic", ...
    QString dockId;
    std::optional<QString> topicId;
    std::optional<QString> share;
    QString source;
    qint64 at = 0; // wall time of the stash

    bool operator==(const DockLanding &) const = default;
};

inline const QString kDockLandingKey = QStringLiteral("@plix/dock_landing_v1");

// Whether the market lands on docks: never in one without docks; elsewhere
// the launch configuration decides, and until then it is undecided (none).
std::optional<bool> marketDockLanding(Market market);

// Kept across restarts for a day, and only while dock landing is enabled
// (never in a market without docks).
class DockLandingIntentStore {
public:
    // `kv` and `clock` must outlive the store; `enabled` is read at each call.
    DockLandingIntentStore(KeyValueStore &kv, Clock &clock, std::function<bool()> enabled);

    bool stash(DockLanding landing);
    std::optional<DockLanding> consume();
    const std::optional<DockLanding> &pending() const { return stored_.pending(); }
    bool isValid(const DockLanding &landing) const;
    // As GroupInviteIntentStore::hydrate; a stored landing is kept only
    // while dock landing is enabled.
    QCoro::Task<> hydrate(AbortSignal signal = {}) { return stored_.hydrate(std::move(signal)); }
    QCoro::Task<> flushed() { return stored_.flushed(); }

private:
    bool enabled() const { return enabled_ && enabled_(); }

    Clock &clock_;
    std::function<bool()> enabled_;
    StoredIntent<DockLanding> stored_;
};

} // namespace plix
