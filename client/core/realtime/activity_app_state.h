#pragma once

#include "core/http/app_activity.h"
#include "core/realtime/realtime_session.h"

namespace plix {

// The realtime line's foreground and background, read from the one
// activity flag the window drives.
class ActivityAppState final : public AppActivitySource {
    Q_OBJECT
public:
    // `activity` must outlive this object.
    explicit ActivityAppState(AppActivity &activity, QObject *parent = nullptr);
    AppState appState() const override;

private:
    AppActivity &activity_;
};

} // namespace plix
