/*
 * Translates the activity flag into the realtime foreground or background state, on change and on
 * request, keeping no copy that could fall out of step.
 */
#include "core/realtime/activity_app_state.h"

namespace plix {

ActivityAppState::ActivityAppState(AppActivity &activity, QObject *parent)
    : AppActivitySource(parent), activity_(activity) {
    connect(&activity, &AppActivity::activeChanged, this, [this](bool active) {
        emit appStateChanged(active ? AppState::Foreground : AppState::Background);
    });
}

AppState ActivityAppState::appState() const {
    return activity_.isActive() ? AppState::Foreground : AppState::Background;
}

} // namespace plix
