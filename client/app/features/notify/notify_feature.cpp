/*
 * Feeds one message notifier from the conversation list, private mode, the session and the window
 * focus. Signals from those sources only tell the notifier that something changed; it reads the
 * current values back through the callbacks given at construction. The desktop and the companion
 * are attached later through setters. Clicks come back with the scope they were raised for, which
 * is compared with the signed-in one before the router moves.
 */
#include "app/features/notify/notify_feature.h"

#include "app/features/inbox/inbox_feature.h"
#include "app/features/privacy/privacy_feature.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/root/app_services.h"
#include "core/env/environment_state.h"
#include "core/http/http_client.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/notification_preferences.h"
#include "core/notify/message_notifier.h"
#include "core/notify/message_sound_setting.h"
#include "core/privacy/private_mode_controller.h"
#include "core/schema/schema.h"
#include "core/session/auth_controller.h"
#include "core/session/session_http_stack.h"

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// The origin is part of the scope, so the same user number on two origins gives two different
// scopes.
QString scopeOf(const AuthController &auth) {
    const auto &session = auth.getSession();
    return session ? resolveApiBaseUrl() + u"|"_s + session->userNo : QString();
}

QCoro::Task<bool> readImMessageEnabled(HttpClient *http) {
    auto call = http->get(u"/api/me/notification-settings"_s);
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, readNotificationPreferences, "data").imMessageEnabled;
}

} // namespace

// Members in construction order; destroyed in reverse.
struct NotifyFeature::Parts {
    AuthController &auth;
    Router &router;
    MessageSoundSetting sound;
    bool focused = false;
    // Comes after auth, sound and focused because its callbacks read them through this: they exist
    // before it and outlive it.
    MessageNotifier notifier;
    std::function<void()> unsubscribeSession;

    // The callbacks capture this, so a Parts object must stay at its address; the feature holds it
    // by pointer.
    Parts(AppServices &s, InboxFeature &inbox, PrivacyFeature &privacy)
        : auth(s.session.controller()), router(s.router), sound(s.storage),
          notifier({
              .clock = &s.clock,
              .inbox =
                  [list = &inbox.list()] {
                      return InboxUnreadState{.status = list->status(),
                                              .groups = list->groups(),
                                              .baselinePending = list->notificationBaselinePending()};
                  },
              .scope = [this] { return scopeOf(auth); },
              .windowFocused = [this] { return focused; },
              .detailsHidden = [controller = &privacy.controller()] { return controller->messageDetailsHiddenNow(); },
              .soundEnabled = [this] { return sound.enabled(); },
              .imMessageEnabled = [http = &s.session.http()] { return readImMessageEnabled(http); },
              .translate = [locale = &s.locale](QStringView key) { return locale->text(key.toString()); },
          }) {
        ConversationListStore &list = inbox.list();
        // Both list signals lead to the same slot, since the snapshot from the inbox callback
        // carries the status as well as the groups.
        QObject::connect(&list, &ConversationListStore::changed, &notifier, &MessageNotifier::inboxChanged);
        QObject::connect(&list, &ConversationListStore::statusChanged, &notifier, &MessageNotifier::inboxChanged);
        QObject::connect(&privacy.controller(), &PrivateModeController::changed, &notifier,
                         &MessageNotifier::privacyChanged);
        unsubscribeSession = auth.subscribeSession([this](const SessionChange &change) -> std::optional<QCoro::Task<>> {
            // No session counts as an empty number. Signing in, signing out and switching users
            // therefore change the scope, while a new session for the same user does not.
            const QString before = change.previous ? change.previous->userNo : QString();
            const QString after = change.session ? change.session->userNo : QString();
            if (before != after)
                notifier.scopeChanged();
            return std::nullopt;
        });
    }

    // Runs before the members are destroyed, so the session callback is dropped while the notifier
    // it uses still exists.
    ~Parts() {
        if (unsubscribeSession)
            unsubscribeSession();
    }
};

NotifyFeature::NotifyFeature(AppServices &services, InboxFeature &inbox, PrivacyFeature &privacy)
    : parts_(std::make_unique<Parts>(services, inbox, privacy)) {
    connect(&parts_->sound, &MessageSoundSetting::changed, this, &NotifyFeature::soundChanged);
}

NotifyFeature::~NotifyFeature() {
    // Goes to the notifier directly instead of through setDesktop, so desktopChanged is not
    // emitted during destruction.
    parts_->notifier.setDesktop(nullptr);
}

void NotifyFeature::mount() {
    // Nothing waits for the result here, so mount may return before the stored setting has been
    // read.
    [[maybe_unused]] auto hydrating = parts_->sound.hydrate();
}

MessageNotifier &NotifyFeature::notifier() const { return parts_->notifier; }

void NotifyFeature::setDesktop(DesktopAlerts *desktop) {
    if (desktop == desktop_)
        return;
    desktop_ = desktop;
    parts_->notifier.setDesktop(desktop);
    emit desktopChanged();
}

void NotifyFeature::setCompanion(CompanionNotifications *companion) {
    parts_->notifier.setCompanion(companion);
}

void NotifyFeature::setWindowFocused(bool focused) {
    // The new value is stored before the notifier is told, so its windowFocused callback already
    // answers with it. Repeating the same value does nothing.
    if (std::exchange(parts_->focused, focused) != focused)
        parts_->notifier.focusChanged(focused);
}

bool NotifyFeature::soundEnabled() const { return parts_->sound.enabled(); }
void NotifyFeature::setSoundEnabled(bool enabled) { parts_->sound.setEnabled(enabled); }

QString NotifyFeature::currentScope() const {
    return scopeOf(parts_->auth);
}

bool NotifyFeature::openFromNotification(const NotificationRoute &route, const QString &scope) {
    // The empty check matters when signed out: the current scope is then empty too, and an empty
    // scope would match it.
    if (scope.isEmpty() || scope != currentScope())
        return false;
    const QString path = notificationRoutePath(route);
    if (parts_->router.current() != path)
        parts_->router.push(path);
    return true;
}

} // namespace plix::app
