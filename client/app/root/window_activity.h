#pragma once

#include "core/http/app_activity.h"

namespace plix::app {

// Whether the main window is shown and neither minimized nor hidden. The
// shell reports it; the launch settings and private mode refresh on it.
class WindowActivity final : public AppActivity {
    Q_OBJECT
public:
    using AppActivity::AppActivity;
    bool isActive() const override { return active_; }
    void setActive(bool active);

private:
    bool active_ = true; // the window opens shown
};

} // namespace plix::app
