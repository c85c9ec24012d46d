/*
 * Loads the notification switches with a GET and saves one at a time with a PUT, showing the new
 * value before the service answers. load() and set() hand a QPointer to static coroutines, which
 * test it again after the co_await because the store may be destroyed while a request runs. A save
 * needs preferences_ filled by an earlier load, and saving_ keeps a second save out until the
 * first has ended. Both answers pass through readNotificationPreferences, so the service's full
 * set replaces the local one.
 */
#include "core/inbox/notification_preferences.h"

#include "core/errors/error.h"
#include "core/http/http_client.h"
#include "core/schema/parse.h"
#include "core/schema/schema.h"
#include "core/time/clock.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kPath = u"/api/me/notification-settings"_s;

struct Field {
    NotificationPreference which;
    const char *key;
    bool NotificationPreferences::*member;
};

// The keys must match those readNotificationPreferences reads. A new preference needs its own row,
// since fieldOf falls back to the first row, ImMessage.
constexpr Field kFields[] = {
    {NotificationPreference::ImMessage, "imMessageEnabled", &NotificationPreferences::imMessageEnabled},
    {NotificationPreference::Friend, "friendEnabled", &NotificationPreferences::friendEnabled},
    {NotificationPreference::DesktopMutePhone, "desktopMutePhoneEnabled",
     &NotificationPreferences::desktopMutePhoneEnabled},
    {NotificationPreference::Dock, "dockEnabled", &NotificationPreferences::dockEnabled},
    {NotificationPreference::DockTabVisible, "dockTabVisible", &NotificationPreferences::dockTabVisible},
};

const Field &fieldOf(NotificationPreference which) {
    for (const Field &field : kFields) {
        if (field.which == which)
            return field;
    }
    return kFields[0];
}

} // namespace

NotificationPreferences readNotificationPreferences(const QJsonValue &value) {
    schema::Object o(value);
    // Only the last three keys may be absent, and their fallbacks equal the struct's defaults:
    // without dockEnabled the result is true, without desktopMutePhoneEnabled it is false.
    return {.imMessageEnabled = o.required("imMessageEnabled", schema::boolean),
            .friendEnabled = o.required("friendEnabled", schema::boolean),
            .desktopMutePhoneEnabled = o.optional("desktopMutePhoneEnabled", schema::boolean).value_or(false),
            .dockEnabled = o.optional("dockEnabled", schema::boolean).value_or(true),
            .dockTabVisible = o.optional("dockTabVisible", schema::boolean).value_or(true)};
}

NotificationPreferencesStore::NotificationPreferencesStore(HttpClient &http, Clock &clock,
                                                           std::function<bool()> systemPermissionOff,
                                                           QObject *parent)
    : QObject(parent), http_(http), systemPermissionOff_(std::move(systemPermissionOff)),
      slowAnswer_(clock.createTimer(this)) {
    slowAnswer_->setSingleShot(true);
    connect(slowAnswer_.get(), &Timer::timeout, this, [this] {
        // A timeout that arrives when no save is running must not disable the switches, because
        // only the end of a save enables them again.
        if (saving_) {
            disabled_ = true;
            emit changed();
        }
    });
}

NotificationPreferencesStore::~NotificationPreferencesStore() = default;

QCoro::Task<> NotificationPreferencesStore::load() {
    return runLoad(QPointer(this));
}

void NotificationPreferencesStore::clear() {
    // loading_ and saving_ stay as they are; a request still running resets them when it ends.
    preferences_.reset();
    loadFailed_ = false;
    notice_ = Notice::None;
    emit changed();
}

QCoro::Task<> NotificationPreferencesStore::set(NotificationPreference which, bool value) {
    return runSet(QPointer(this), which, value);
}

QCoro::Task<> NotificationPreferencesStore::runLoad(QPointer<NotificationPreferencesStore> self) {
    if (!self || self->loading_)
        co_return;
    self->loading_ = true;
    self->loadFailed_ = false;
    emit self->changed();
    std::optional<NotificationPreferences> loaded;
    try {
        auto call = self->http_.get(kPath);
        const QJsonValue data = co_await std::move(call);
        loaded = schema::parse(data, readNotificationPreferences, "data");
    } catch (const Error &) {
    }
    if (!self)
        co_return;
    self->loading_ = false;
    // An Error leaves loaded empty. Preferences from an earlier load then stay in place, and
    // loadFailed_ alone reports the failure.
    self->loadFailed_ = !loaded;
    if (loaded)
        self->preferences_ = loaded;
    emit self->changed();
}

QCoro::Task<> NotificationPreferencesStore::runSet(QPointer<NotificationPreferencesStore> self,
                                                   NotificationPreference which, bool value) {
    if (!self || self->saving_ || !self->preferences_)
        co_return;
    const Field &field = fieldOf(which);
    const NotificationPreferences previous = *self->preferences_;
    // Setting the value already held sends nothing, emits nothing and leaves the last notice
    // standing.
    if (previous.*field.member == value)
        co_return;
    // For set(Dock, false) the row supplies both halves: the dockEnabled member turns false here,
    // and the body below becomes {"dockEnabled": false}.
    self->preferences_.value().*field.member = value;
    self->saving_ = true;
    self->notice_ = Notice::None;
    self->slowAnswer_->start(kDisableAfterMs);
    emit self->changed();

    std::optional<NotificationPreferences> saved;
    try {
        RequestOptions options;
        options.body = QJsonObject{{QLatin1StringView(field.key), value}};
        auto call = self->http_.put(kPath, std::move(options));
        const QJsonValue data = co_await std::move(call);
        saved = schema::parse(data, readNotificationPreferences, "data");
    } catch (const Error &) {
    }
    if (!self)
        co_return;
    // An answer after 100 ms stops the timer before it fires, so the switches never go disabled;
    // one after 400 ms finds them disabled since 250 ms and enables them.
    self->slowAnswer_->stop();
    self->saving_ = false;
    self->disabled_ = false;
    if (saved) {
        self->preferences_ = saved;
        // The permission matters only when a switch was turned on. The middle test is needed
        // because calling an empty std::function throws.
        const bool turnedOn = value && self->systemPermissionOff_ && self->systemPermissionOff_();
        self->notice_ = turnedOn ? Notice::SavedNeedsSystemPermission : Notice::None;
    } else {
        self->preferences_ = previous;
        self->notice_ = Notice::SaveFailed;
    }
    emit self->changed();
}

} // namespace plix
