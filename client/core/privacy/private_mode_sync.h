#pragma once

#include "core/async/deferred.h"
#include "core/http/read_freshness.h"
#include "core/realtime/subscription.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

namespace plix {

class AppActivity;
class PrivateModeController;
class RealtimeManager;

// Keeps the controller in step with the service while signed in: a sync at
// start, when the application becomes active, when the network recovers,
// when the realtime layer asks for a resync and on "privacy.changed";
// "island.privacy.changed" re-reads that island. The composition root calls
// restart() on every change of user or environment and stop() on sign-out.
class PrivateModeSync final : public QObject {
    Q_OBJECT
public:
    // `controller` and `realtime` must outlive this object; `activity` may be null.
    PrivateModeSync(PrivateModeController &controller, RealtimeManager &realtime, AppActivity *activity,
                    QObject *parent = nullptr);
    ~PrivateModeSync() override;

    void restart();
    void stop();
    bool isRunning() const { return running_; }

    // Invalidates and reads again. A sync asked for while one runs is folded
    // into one more read after it, unless any current answer will do for it
    // (a catch-up: start, activation, resync), which joins the running one.
    // True when the last read succeeded.
    QCoro::Task<bool> sync(ReadFreshness need = ReadFreshness::Newer);
    void networkRecovered();

private:
    void follow();
    void onIslandChanged(const QJsonValue &data);
    static QCoro::Task<> drive(QPointer<PrivateModeSync> self, Deferred<bool> done, ReadFreshness first);

    PrivateModeController &controller_;
    RealtimeManager &realtime_;
    AppActivity *activity_;
    bool running_ = false;
    std::optional<Deferred<bool>> inFlight_;
    bool again_ = false;
    Subscription privacyEvent_;
    Subscription islandEvent_;
    Subscription resync_;
    QMetaObject::Connection activeConnection_;
};

} // namespace plix
