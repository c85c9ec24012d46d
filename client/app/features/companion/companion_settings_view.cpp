/*
 * Presents the companion store's state to a settings screen and runs two changes against it as
 * coroutines. The getters read the store on each call, so its changed signal is passed on as this
 * object's own to make bindings read again. Both coroutines share busy_, which admits one change
 * at a time.
 */
#include "app/features/companion/companion_settings_view.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/companion/companion_store.h"

using namespace Qt::StringLiterals;

namespace plix::app {

CompanionSettingsView::CompanionSettingsView(Deps deps, QObject *screen)
    : ScreenViewModel(screen), deps_(std::move(deps)) {
    connect(deps_.store, &CompanionStore::changed, this, &CompanionSettingsView::changed);
}

// Gives an empty string both without a summary and for a summary without an id; available() treats
// the two alike.
QString CompanionSettingsView::conversationId() const {
    const auto &summary = deps_.store->summary();
    return summary ? summary->conversationId.value_or(QString()) : QString();
}

QString CompanionSettingsView::text(const char *key) const {
    return deps_.locale->text(QString::fromLatin1(key));
}

bool CompanionSettingsView::available() const {
    return !conversationId().isEmpty();
}

bool CompanionSettingsView::muted() const {
    const auto &summary = deps_.store->summary();
    return summary && summary->notificationLevel == u"NONE"_s;
}

void CompanionSettingsView::toggleMute() {
    // Dropping the task does not stop it: a QCoro coroutine starts at once and runs on without its
    // handle.
    [[maybe_unused]] auto task = runToggleMute();
}

void CompanionSettingsView::clearHistory() {
    [[maybe_unused]] auto task = runClearHistory();
}

QCoro::Task<> CompanionSettingsView::runToggleMute() {
    if (busy_ || !available())
        co_return;
    // Taken before the first wait and kept in the coroutine frame, so it can still be asked once
    // this object is gone.
    const AbortSignal signal = lifetime();
    busy_ = true;
    emit changed();
    auto toggling = deps_.store->toggleMute(conversationId());
    const bool done = co_await std::move(toggling);
    if (signal.aborted())
        co_return;
    busy_ = false;
    emit changed();
    if (!done)
        deps_.toasts->show(text("companion.muteFailed"), u"error"_s);
}

QCoro::Task<> CompanionSettingsView::runClearHistory() {
    if (busy_ || !available())
        co_return;
    const AbortSignal signal = lifetime();
    // Set before the question appears, so a mute toggle is also refused while the alert is open.
    busy_ = true;
    emit changed();
    auto asking = deps_.alerts->ask(
        {.title = text("companion.clearTitle"), .buttons = {text("common.cancel"), text("companion.clear")}, .destructive = 1});
    const int answer = co_await std::move(asking);
    if (signal.aborted())
        co_return;
    // Button 0 is cancel and 1 is clear; any other answer only releases busy_ below.
    if (answer == 1) {
        auto clearing = deps_.store->clearHistory(conversationId());
        const bool cleared = co_await std::move(clearing);
        if (signal.aborted())
            co_return;
        deps_.toasts->show(text(cleared ? "companion.cleared" : "companion.clearFailed"),
                           cleared ? u"info"_s : u"error"_s);
    }
    busy_ = false;
    emit changed();
}

} // namespace plix::app
