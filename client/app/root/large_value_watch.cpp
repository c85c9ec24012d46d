/*
 * Wraps a key-value store and passes each call on to it; once get() or set() completes with a
 * value of at least kLargeChars, it runs the shared callback.
 */
#include "app/root/large_value_watch.h"

namespace plix::app {

LargeValueWatch::LargeValueWatch(std::unique_ptr<KeyValueStore> store, std::function<void()> largeValueDone)
    : store_(std::move(store)),
      largeValueDone_(std::make_shared<const std::function<void()>>(std::move(largeValueDone))) {}

QCoro::Task<std::optional<QString>> LargeValueWatch::get(QString key) {
    // Copied into the coroutine's frame before the first suspension, because the watch may be gone
    // when the read resumes.
    const auto done = largeValueDone_;
    auto reading = store_->get(std::move(key));
    std::optional<QString> value = co_await std::move(reading);
    if (value && value->size() >= kLargeChars)
        (*done)();
    co_return value;
}

QCoro::Task<> LargeValueWatch::set(QString key, QString value) {
    const auto done = largeValueDone_;
    // Measured before the move below, which may leave value empty.
    const bool large = value.size() >= kLargeChars;
    auto writing = store_->set(std::move(key), std::move(value));
    co_await std::move(writing);
    if (large)
        (*done)();
}

QCoro::Task<> LargeValueWatch::remove(QString key) {
    return store_->remove(std::move(key));
}

QCoro::Task<QStringList> LargeValueWatch::keys(QString prefix) {
    return store_->keys(std::move(prefix));
}

QCoro::Task<> LargeValueWatch::removeMany(QStringList keys) {
    return store_->removeMany(std::move(keys));
}

} // namespace plix::app
