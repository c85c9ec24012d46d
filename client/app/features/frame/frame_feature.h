#pragma once

#include "app/features/frame/connection_bar.h"
#include "app/features/frame/group_count_store.h"
#include "app/features/frame/keyboard_shortcuts.h"
#include "app/features/frame/main_tabs.h"
#include "app/features/frame/split_layout.h"
#include "app/root/feature.h"
#include "core/realtime/subscription.h"

namespace plix::app {

class InboxFeature;
class LaunchFeature;
class AuthStore;
struct AppServices;

// The tab frame: the four tabs and their badges, the split layout, and the
// island-count gate over every screen, the connection bar and the keyboard
// shortcuts.
class FrameFeature final : public Feature {
public:
    FrameFeature(AppServices &services, AuthStore &auth, LaunchFeature &launch, InboxFeature &inbox);

    GroupCountStore &groupCount() { return groupCount_; }
    SplitLayout &split() { return split_; }
    MainTabs &tabs() { return tabs_; }
    ConnectionBar &connection() { return connection_; }
    KeyboardShortcuts &shortcuts() { return shortcuts_; }

private:
    GroupCountStore groupCount_;
    SplitLayout split_;
    MainTabs tabs_;
    ConnectionBar connection_;
    KeyboardShortcuts shortcuts_;
    Subscription lineStatus_;
};

} // namespace plix::app
