/*
 * Keeps the display language mode of the served account and works out the locale that visible text
 * follows. Account switches, storage reads, user choices and launch settings change state_ and
 * then call publish(), which signals the result. Two counters, accountEpoch_ and modeEpoch_, let a
 * storage read that finishes late notice that its result is outdated.
 */
#include "core/launch/display_locale_store.h"

#include "core/launch/launch_settings.h"
#include "core/storage/key_value_store.h"
#include "core/time/clock.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix {

QString DisplayLocaleStore::storageKey(const std::optional<QString> &accountId) {
    return kStoragePrefix + accountId.value_or(kAnonAccount);
}

DisplayLocaleStore::DisplayLocaleStore(DisplayLocaleStoreDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)) {
    Q_ASSERT(deps_.storage && deps_.clock);
    if (!deps_.preferredLanguages)
        deps_.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
    if (deps_.http)
        writeBack_ = std::make_unique<DisplayLocaleWriteBack>(*deps_.http);
    publishedLocale_ = activeLocale();
}

DisplayLocaleStore::~DisplayLocaleStore() = default;

QString DisplayLocaleStore::activeLocale() const {
    return resolveActiveLocale(state_.mode, state_.enabled, deps_.market, deps_.preferredLanguages());
}

std::optional<QString> DisplayLocaleStore::requestLocale() const {
    if (!offersDisplayLanguageSwitch(deps_.market) || !state_.enabled)
        return std::nullopt;
    return activeLocale();
}

void DisplayLocaleStore::publish() {
    emit changed();
    const QString locale = activeLocale();
    if (locale != publishedLocale_) {
        // Stored before the signal, so a listener that leads back into publish() does not announce
        // the same locale twice.
        publishedLocale_ = locale;
        emit activeLocaleChanged(locale);
    }
}

QCoro::Task<> DisplayLocaleStore::switchAccount(std::optional<QString> accountId) {
    // A signed-out first call matches the empty accountId of a new store; bound_ keeps it from
    // returning here with the "anon" mode unread.
    if (bound_ && accountId == state_.accountId)
        co_return;
    bound_ = true;
    ++accountEpoch_;
    ++modeEpoch_;
    state_ = Snapshot{};
    state_.accountId = accountId;
    // Comes after the id is set, because accountKey() is built from it; setMode() queues its
    // choices under the same key.
    if (writeBack_)
        writeBack_->setCurrentAccount(accountKey());
    publish();
    auto loading = hydrate();
    co_await std::move(loading);
}

QCoro::Task<> DisplayLocaleStore::hydrate() {
    QPointer<DisplayLocaleStore> self(this);
    const quint64 accountEpoch = accountEpoch_;
    const quint64 modeEpoch = modeEpoch_;
    std::optional<QString> stored;
    try {
        auto reading = deps_.storage->get(accountKey());
        stored = co_await std::move(reading);
    } catch (const std::exception &) {
        // Unreadable: the account starts on "system".
    }
    if (!self || accountEpoch != accountEpoch_)
        co_return; // the newer account loads its own
    // If setMode() runs during the first account's read, modeEpoch_ goes from 1 to 2 and the
    // stored mode is ignored, yet the store still counts as hydrated.
    if (stored && modeEpoch == modeEpoch_)
        state_.mode = readDisplayLocaleMode(*stored);
    state_.hydrated = true;
    publish();
}

QCoro::Task<> DisplayLocaleStore::setMode(DisplayLocaleMode mode) {
    state_.mode = mode;
    state_.hydrated = true;
    state_.selectedAt = deps_.clock->monotonicMs();
    ++modeEpoch_;
    const QString name = displayLocaleModeName(mode);
    // Both keys are fixed before the first wait, so an account switch meanwhile cannot send the
    // writes to another account's entry.
    const QString ownKey = accountKey();
    const QString anonKey = storageKey(std::nullopt);
    if (writeBack_ && state_.accountId)
        writeBack_->enqueue(ownKey, name);
    publish();
    KeyValueStore &storage = *deps_.storage;
    try {
        auto storing = storage.set(ownKey, name);
        co_await std::move(storing);
        if (ownKey != anonKey) {
            auto storingAnon = storage.set(anonKey, name);
            co_await std::move(storingAnon);
        }
    } catch (const std::exception &) {
        // The choice holds for this run.
    }
}

void DisplayLocaleStore::applyLaunchSetting(const QJsonObject &settings, DisplayLocaleApplyOptions options) {
    if (!offersDisplayLanguageSwitch(deps_.market))
        return;
    const std::optional<QJsonObject> setting = settingObject(settings, u"displayLocale"_s);
    if (!options.trustGate || !setting) {
        state_.enabled = false;
        publish();
        return;
    }
    state_.enabled = setting->value(u"enabled"_s) == QJsonValue(true);
    const std::optional<DisplayLocaleMode> mode = parseDisplayLocaleMode(setting->value(u"mode"_s).toString());
    // A choice the user made after the request was sent wins.
    const bool newerThanChoice =
        options.requestedAt && (!state_.selectedAt || *options.requestedAt > *state_.selectedAt);
    // A choice made at 500 beats a request made at 400 or 500; a request made at 600 brings the
    // server's mode in. Raising modeEpoch_ then stops a pending hydrate() from overwriting that
    // mode.
    if (state_.enabled && options.adoptMode && mode && newerThanChoice) {
        state_.mode = *mode;
        ++modeEpoch_;
    }
    publish();
}

} // namespace plix
