#pragma once

#include "app/features/frame/group_count_store.h"
#include "app/features/frame/main_tabs.h"
#include "app/features/frame/split_layout.h"
#include "app/root/feature.h"

namespace plix::app {

class InboxFeature;
class LaunchFeature;
class AuthStore;
struct AppServices;

// The tab frame: the four tabs and their badges, the split layout, and the
// island-count gate over every screen.
class FrameFeature final : public Feature {
public:
    FrameFeature(AppServices &services, AuthStore &auth, LaunchFeature &launch, InboxFeature &inbox);

    GroupCountStore &groupCount() { return groupCount_; }
    SplitLayout &split() { return split_; }
    MainTabs &tabs() { return tabs_; }

private:
    GroupCountStore groupCount_;
    SplitLayout split_;
    MainTabs tabs_;
};

} // namespace plix::app
