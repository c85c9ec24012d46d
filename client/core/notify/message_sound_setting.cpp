/*
 * Holds an on/off choice in memory and mirrors it to the key-value store, where only "off" has an
 * entry. hydrate brings in the stored choice, setEnabled changes it, and both emit changed() only
 * when the value differs.
 */
#include "core/notify/message_sound_setting.h"

#include "core/logging/categories.h"
#include "core/storage/key_value_store.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Takes the store, not the setting, so it can finish after the setting is gone; the store must
// outlive it. Errors end here because nobody awaits the result.
QCoro::Task<> save(KeyValueStore *storage, bool on) {
    try {
        if (on) {
            auto removing = storage->remove(MessageSoundSetting::kStorageKey.toString());
            co_await std::move(removing);
        } else {
            auto writing = storage->set(MessageSoundSetting::kStorageKey.toString(), u"0"_s);
            co_await std::move(writing);
        }
    } catch (const std::exception &error) {
        qCWarning(lcCore) << "message sound setting not saved:" << error.what();
    }
}

} // namespace

MessageSoundSetting::MessageSoundSetting(KeyValueStore &storage, QObject *parent)
    : QObject(parent), storage_(storage) {}

QCoro::Task<> MessageSoundSetting::hydrate() {
    // The flag is set before the wait, so a second call during the read returns as well, and a
    // failed read is not retried.
    if (std::exchange(hydrateStarted_, true))
        co_return;
    const QPointer self(this);
    std::optional<QString> stored;
    try {
        auto reading = storage_.get(kStorageKey.toString());
        stored = co_await std::move(reading);
    } catch (const std::exception &error) {
        qCWarning(lcCore) << "message sound setting unreadable:" << error.what();
        co_return;
    }
    if (!self || userChose_)
        co_return;
    // A missing key is an empty optional, which is unequal to "0" and so means on.
    const bool enabled = stored != u"0"_s;
    if (enabled != enabled_) {
        enabled_ = enabled;
        emit changed();
    }
}

void MessageSoundSetting::setEnabled(bool enabled) {
    userChose_ = true;
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    emit changed();
    // Fire and forget: the store keeps call order, so the last choice is the one kept.
    save(&storage_, enabled);
}

} // namespace plix
