/*
 * Runs the storage calls for one key through a serial queue, as compact JSON text. write() and
 * remove() return without waiting, and quietly() logs their storage errors; read() and flushed()
 * queue behind them and are awaited.
 */
#include "core/routing/persisted_intent_slot.h"

#include "core/errors/error.h"
#include "core/logging/categories.h"
#include "core/storage/key_value_store.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QCoro::Task<> quietly(QCoro::Task<> write, QString key) {
    try {
        co_await std::move(write);
    } catch (const Error &error) {
        qCWarning(lcCore) << "stored intent" << key << "not written:" << error.name();
    }
}

} // namespace

bool isFreshIntent(qint64 at, qint64 nowMs, qint64 ttlMs) {
    // With the default ttlMs, an intent stamped 1000 is fresh through 86400999 and stale at
    // 86401000. A clock set back before `at` also makes it stale.
    return at <= nowMs && nowMs - at < ttlMs;
}

PersistedIntentSlot::PersistedIntentSlot(KeyValueStore &kv, QString key) : kv_(kv), key_(std::move(key)) {}

// Every factory captures copies, never the slot: it may go while they run.
void PersistedIntentSlot::write(QJsonObject value) {
    const QString text = QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    [[maybe_unused]] auto queued =
        queue_.enqueue([&kv = kv_, key = key_, text]() { return quietly(kv.set(key, text), key); });
}

void PersistedIntentSlot::remove() {
    [[maybe_unused]] auto queued =
        queue_.enqueue([&kv = kv_, key = key_]() { return quietly(kv.remove(key), key); });
}

QCoro::Task<std::optional<QJsonObject>> PersistedIntentSlot::read(AbortSignal signal) {
    auto queued = queue_.enqueue([&kv = kv_, key = key_]() -> QCoro::Task<std::optional<QString>> {
        try {
            auto get = kv.get(key);
            co_return co_await std::move(get);
        } catch (const Error &error) {
            qCWarning(lcCore) << "stored intent" << key << "not read:" << error.name();
            co_return std::nullopt;
        }
    }, std::move(signal));
    // Awaited outside the try block, so an abort reaches the caller instead of passing for an
    // absent value.
    const std::optional<QString> text = co_await std::move(queued);
    if (!text)
        co_return std::nullopt;
    // Malformed text parses to a null document, so it ends as none too.
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        co_return std::nullopt;
    co_return document.object();
}

QCoro::Task<> PersistedIntentSlot::flushed() {
    // The empty task runs after those queued earlier; a write that failed and was logged still
    // counts as settled.
    auto queued = queue_.enqueue([]() -> QCoro::Task<> { co_return; });
    co_await std::move(queued);
}

} // namespace plix
