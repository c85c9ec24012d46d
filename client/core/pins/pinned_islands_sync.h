#pragma once

#include "core/http/read_freshness.h"
#include "core/realtime/subscription.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace plix {

class AppActivity;
class PinnedIslandsStore;
class RealtimeManager;

struct PinnedIslandsTriggers {
    RealtimeManager *realtime = nullptr; // "island.pins.changed", resync and retry-now
    AppActivity *activity = nullptr;     // the application becoming active
};

// Keeps the pins fresh while any screen shows them: the first attached
// screen installs the shared listeners, the last one to go removes them.
class PinnedIslandsSync final : public QObject {
    Q_OBJECT
public:
    // The store and the triggers' sources must outlive this object.
    PinnedIslandsSync(PinnedIslandsStore &store, PinnedIslandsTriggers triggers, QObject *parent = nullptr);
    ~PinnedIslandsSync() override;

    PinnedIslandsStore &store() const { return store_; }
    // Held by a screen for as long as it shows pins.
    Subscription attach();
    bool listening() const { return attached_ > 0; }

private:
    void install();
    void uninstall();
    void invalidate(ReadFreshness need);

    PinnedIslandsStore &store_;
    PinnedIslandsTriggers triggers_;
    int attached_ = 0;
    Subscription pinsChanged_;
    Subscription resync_;
    Subscription retryNow_;
    QMetaObject::Connection activity_;
};

// One screen's part: invalidates on focus (always with refreshOnFocus,
// otherwise on the first focus and while the store reports an error).
class PinnedIslandsScreenSync {
public:
    explicit PinnedIslandsScreenSync(PinnedIslandsSync &sync, bool refreshOnFocus = true);

    void focused();

private:
    QPointer<PinnedIslandsSync> sync_;
    Subscription attachment_;
    bool refreshOnFocus_;
    bool focusedBefore_ = false;
};

} // namespace plix
