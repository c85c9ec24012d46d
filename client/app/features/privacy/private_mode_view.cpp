/*
 * Presents the private mode settings of a shared controller to one screen and sends its switches
 * back as patches. The getters read the controller's snapshot through shown(), and the
 * controller's change signal is passed on as the view's own. setEnabled() and setProtection() both
 * go through send(), which starts runUpdate(). The one piece of state kept here is whether the
 * last save failed.
 */
#include "app/features/privacy/private_mode_view.h"

#include "app/i18n/locale_store.h"
#include "core/errors/error.h"
#include "core/logging/categories.h"
#include "core/privacy/private_mode_controller.h"

using namespace Qt::StringLiterals;

namespace plix::app {

PrivateModeView::PrivateModeView(PrivateModeController &controller, const LocaleStore &locale, bool withSocial,
                                 QObject *screen)
    : ScreenViewModel(screen), controller_(controller), locale_(locale), withSocial_(withSocial) {
    connect(&controller_, &PrivateModeController::changed, this, &PrivateModeView::changed);
}

bool PrivateModeView::ready() const {
    return controller_.readyNow();
}

bool PrivateModeView::failed() const {
    return controller_.snapshot().failed;
}

bool PrivateModeView::saving() const {
    return controller_.snapshot().saving;
}

// While a failed save waits for the settings to be read again, the screen
// keeps showing what the service last held (its switches disabled), never
// every protection off.
const PrivateModeSettings *PrivateModeView::shown() const {
    const auto &snapshot = controller_.snapshot();
    // Null means there is nothing to show, and the switch getters then read false.
    return snapshot.settings && (ready() || snapshot.failed) ? &*snapshot.settings : nullptr;
}

bool PrivateModeView::enabled() const {
    return shown() && privateModeEnabled(controller_.snapshot().settings, withSocial_);
}

bool PrivateModeView::socialHidden() const {
    return shown() && shown()->socialHidden;
}

bool PrivateModeView::oysterDisabled() const {
    return shown() && shown()->oysterDisabled;
}

bool PrivateModeView::numberSearchDisabled() const {
    return shown() && shown()->numberSearchDisabled;
}

bool PrivateModeView::hideMessageDetails() const {
    return shown() && shown()->hideMessageDetails;
}

QString PrivateModeView::errorText() const {
    // A failed save outranks a failed load, since the user has just asked for it.
    if (saveFailed_)
        return locale_.text(u"privateMode.saveFailed"_s);
    return failed() ? locale_.text(u"common.loadFailed"_s) : QString();
}

void PrivateModeView::refresh() {
    // Retry drops the old save error at once, before the new read has an answer.
    saveFailed_ = false;
    emit changed();
    controller_.refresh(true);
}

void PrivateModeView::setEnabled(bool on) {
    send(allProtections(on, withSocial_));
}

void PrivateModeView::setProtection(const QString &name, bool on) {
    PrivateModePatch patch;
    // Without docks in the market this name matches no branch, so the patch stays empty and
    // nothing is sent. An unknown name ends the same way.
    if (name == u"socialHidden"_s && withSocial_)
        patch.socialHidden = on;
    else if (name == u"oysterDisabled"_s)
        patch.oysterDisabled = on;
    else if (name == u"numberSearchDisabled"_s)
        patch.numberSearchDisabled = on;
    else if (name == u"hideMessageDetails"_s)
        patch.hideMessageDetails = on;
    if (!patch.isEmpty())
        send(std::move(patch));
}

void PrivateModeView::send(PrivateModePatch patch) {
    // A switch flipped before the settings are ready or during another save is dropped, not
    // queued.
    if (!ready() || saving())
        return;
    saveFailed_ = false;
    runUpdate(std::move(patch));
}

QCoro::Task<> PrivateModeView::runUpdate(PrivateModePatch patch) {
    // Taken before the wait, so the check afterwards does not need the view, which may be gone by
    // then.
    const AbortSignal screenOpen = lifetime();
    bool saved = true;
    try {
        auto update = controller_.update(std::move(patch));
        co_await std::move(update);
    } catch (const ScopeChangedError &) {
        co_return; // another account: nothing of this screen's is left to report
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "private mode not saved:" << error.what();
        saved = false;
    }
    if (screenOpen.aborted())
        co_return; // the screen closed meanwhile
    // Success clears the flag too, and changed() makes the screen read errorText() again.
    saveFailed_ = !saved;
    emit changed();
}

} // namespace plix::app
