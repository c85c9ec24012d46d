#pragma once

#include "app/features/cards/card_presenter.h"
#include "app/root/feature.h"
#include "core/cards/card_sync.h"
#include "core/cards/cards_api.h"
#include "core/realtime/realtime_status.h"
#include "core/realtime/subscription.h"

#include <QtCore/QObject>

#include <memory>

namespace plix {
class RealtimeManager;
}

namespace plix::app {

class AuthStore;
class InboxFeature;
class WindowActivity;
struct AppServices;

// Attached cards: the card state of every conversation, kept fresh on
// "card.changed", on the line's return and on the window coming back, and
// the presenter the chat's rows and screen use.
class CardsFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    // The inbox's island list says what cross-region islands allow.
    CardsFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox);

    void mount() override;

    CardSync &sync() { return sync_; }
    CardPresenter &presenter() { return presenter_; }

private:
    void followAuth();
    void onStatus(RealtimeStatus status);

    AuthStore &auth_;
    RealtimeManager &realtime_;
    WindowActivity &activity_;
    std::unique_ptr<CardsApi> api_;
    CardSync sync_;
    CardPresenter presenter_;
    Subscription changed_;
    Subscription status_;
    RealtimeStatus lastStatus_ = RealtimeStatus::Idle;
    QString user_;
    bool mounted_ = false;
};

} // namespace plix::app
