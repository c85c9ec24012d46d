/*
 * Presents the notification preferences store to the settings screen without keeping a copy of its
 * values. refresh and set only pass requests on; results come back through the store's changed
 * signal, which first shows any new notice and then tells QML to read the properties again.
 */
#include "app/features/settings/notification_settings_view.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/inbox/notification_preferences.h"

using namespace Qt::StringLiterals;

namespace plix::app {

NotificationSettingsView::NotificationSettingsView(NotificationPreferencesStore &store, const LocaleStore &locale,
                                                   AlertHost &alerts, ToastHost &toasts, bool withDocks,
                                                   QObject *screen)
    : ScreenViewModel(screen), store_(store), locale_(locale), alerts_(alerts), toasts_(toasts), withDocks_(withDocks) {
    connect(&store_, &NotificationPreferencesStore::changed, this, [this] {
        showNotice();
        emit changed();
    });
}

bool NotificationSettingsView::loading() const { return store_.loading(); }
bool NotificationSettingsView::loadFailed() const { return store_.loadFailed(); }
bool NotificationSettingsView::ready() const { return store_.preferences().has_value(); }
bool NotificationSettingsView::switchesEnabled() const { return ready() && !store_.switchesDisabled(); }
// ready() has to come first here and in the getters below: it stops the expression before an empty
// optional is dereferenced, so switches read as off until preferences exist.
bool NotificationSettingsView::messages() const { return ready() && store_.preferences()->imMessageEnabled; }
bool NotificationSettingsView::friends() const { return ready() && store_.preferences()->friendEnabled; }
bool NotificationSettingsView::docks() const { return ready() && store_.preferences()->dockEnabled; }
bool NotificationSettingsView::mutePhone() const {
    return ready() && store_.preferences()->desktopMutePhoneEnabled;
}

// The store's work settles its own state, which reaches the screen through
// `changed`; nothing here waits for it.
void NotificationSettingsView::refresh() {
    store_.load();
}

void NotificationSettingsView::set(const QString &name, bool on) {
    const auto which = name == u"messages"_s ? std::optional(NotificationPreference::ImMessage)
                       : name == u"friends"_s ? std::optional(NotificationPreference::Friend)
                       : name == u"docks"_s   ? std::optional(NotificationPreference::Dock)
                       : name == u"mutePhone"_s ? std::optional(NotificationPreference::DesktopMutePhone)
                                              : std::nullopt;
    // An unknown name maps to nullopt and is ignored.
    if (which)
        store_.set(*which, on);
}

// Each notice is shown once, when the store first reports it.
void NotificationSettingsView::showNotice() {
    const auto notice = store_.notice();
    const int key = int(notice);
    if (key == shownNotice_)
        return;
    // Recorded before anything is shown, so a further changed signal with the same notice does
    // nothing. SaveFailed can alert again only after the store has reported another notice, such
    // as None, in between.
    shownNotice_ = key;
    switch (notice) {
    case NotificationPreferencesStore::Notice::None:
        return;
    case NotificationPreferencesStore::Notice::SavedNeedsSystemPermission:
        toasts_.show(locale_.text(u"notify.savedNeedsPermission"_s));
        return;
    case NotificationPreferencesStore::Notice::SaveFailed:
        alertSaveFailed();
        return;
    }
}

// showNotice drops the returned task: a QCoro task starts at once and runs on without its handle.
// The texts are read before the first suspension, and nothing after it uses the view.
QCoro::Task<> NotificationSettingsView::alertSaveFailed() {
    AlertRequest request{.message = locale_.text(u"notify.saveFailed"_s), .buttons = {locale_.text(u"common.ok"_s)}};
    auto asking = alerts_.ask(std::move(request));
    co_await std::move(asking);
}

} // namespace plix::app
