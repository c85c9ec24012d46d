/*
 * Carries the chosen appearance between the store and the theme: restore() reads it in, choose()
 * applies it and then writes it out. They share choices_, so a slow read cannot override a newer
 * choice.
 */
#include "app/theme/appearance_setting.h"

#include "app/theme/theme.h"
#include "core/logging/categories.h"
#include "core/storage/key_value_store.h"

#include <QtCore/QPointer>

namespace plix::app {

AppearanceSetting::AppearanceSetting(Theme &theme, KeyValueStore &storage, QObject *parent)
    : QObject(parent), theme_(theme), storage_(storage) {}

QCoro::Task<> AppearanceSetting::restore() {
    const QPointer<AppearanceSetting> self(this);
    const quint64 choices = choices_;
    try {
        auto read = storage_.get(kKey);
        const std::optional<QString> stored = co_await std::move(read);
        // self is tested first: choices_ and theme_ may be touched only while the setting lives.
        if (self && stored && choices_ == choices)
            theme_.setAppearance(*stored);
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "appearance read failed:" << error.what();
    }
}

void AppearanceSetting::choose(const QString &appearance) {
    ++choices_;
    theme_.setAppearance(appearance);
    // Read back from the theme, which turns unknown values into "system".
    store(theme_.appearance());
}

QCoro::Task<> AppearanceSetting::store(QString appearance) {
    try {
        auto write = storage_.set(kKey, std::move(appearance));
        co_await std::move(write);
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "appearance write failed:" << error.what();
    }
}

} // namespace plix::app
