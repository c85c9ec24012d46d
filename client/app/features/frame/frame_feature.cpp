/*
 * Builds the frame's parts and feeds them from the rest of the app: realtime status to the
 * connection bar, launch settings to the split layout, unread totals to the tabs. The members'
 * declaration order matters, since the tabs take the split layout and the shortcuts take the tabs.
 */
#include "app/features/frame/frame_feature.h"

#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/features/launch/launch_feature.h"
#include "app/root/app_services.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/session_http_stack.h"

namespace plix::app {

FrameFeature::FrameFeature(AppServices &services, AuthStore &auth, LaunchFeature &launch, InboxFeature &inbox)
    : groupCount_(inbox.groups(), auth, services.router), split_(services.clock),
      tabs_({.router = &services.router,
             .clock = &services.clock,
             .analytics = &services.session.analytics(),
             .split = &split_,
             .dockTabShown = [] { return false; }}), // no docks in this market
      connection_(services.clock, services.network, [&realtime = services.realtime] {
          // Retry forces a connect and then asks for a resync.
          realtime.connect({.force = true});
          realtime.requestResync();
      }),
      shortcuts_(tabs_, services.router) {
    // The bar starts from Idle, so it is given the present status before later ones arrive.
    connection_.setLineStatus(services.realtime.getStatus());
    lineStatus_ = services.realtime.subscribeStatus([this](RealtimeStatus status) { connection_.setLineStatus(status); });
    // The split layout and `launch` must both exist for this; the connection ends when either
    // object is destroyed.
    QObject::connect(&launch.launch(), &LaunchStore::changed, &split_,
                     [this, store = &launch.launch()] { split_.setEnabled(store->splitLayoutEnabled()); });
    QObject::connect(&inbox.view(), &InboxView::rowsChanged, &tabs_,
                     [this, view = &inbox.view()] { tabs_.setUnreadTotal(view->totalUnread()); });
}

} // namespace plix::app
