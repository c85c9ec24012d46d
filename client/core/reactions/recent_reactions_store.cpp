/*
 * Holds the recent reactions of the current scope in memory and mirrors them to the key-value
 * store. setScope() empties the list, reads the stored one and lays over it what record() took in
 * meanwhile. The generation number ties a read to the scope that started it, and changed() follows
 * each replacement of the list.
 */
#include "core/reactions/recent_reactions_store.h"

#include "core/logging/categories.h"
#include "core/storage/key_value_store.h"
#include "core/time/clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Key and value are taken by value because they must live in the coroutine's frame after the
// caller returns. The storage is only referenced and has to outlive the write.
QCoro::Task<> writeQuietly(KeyValueStore &storage, QString key, QString value) {
    try {
        auto writing = storage.set(std::move(key), std::move(value));
        co_await std::move(writing);
    } catch (const std::exception &) {
        qCWarning(lcCore) << "recent reactions not stored";
    }
}

} // namespace

RecentReactionsStore::RecentReactionsStore(KeyValueStore &storage, Clock &clock, QObject *parent)
    : QObject(parent), storage_(storage), clock_(clock) {}

QCoro::Task<> RecentReactionsStore::setScope(QString environment, QString userNo) {
    const AbortSignal signal = lifetime_.signal();
    const quint64 generation = ++generation_;
    key_ = userNo.isEmpty() ? QString() : recentReactionsKey(environment, userNo);
    entries_.clear();
    recordedWhileReading_.clear();
    reading_ = !key_.isEmpty();
    Q_EMIT changed();
    if (key_.isEmpty())
        co_return;
    std::optional<QString> stored;
    try {
        auto reading = storage_.get(key_);
        stored = co_await std::move(reading);
    } catch (const std::exception &) {
        qCWarning(lcCore) << "recent reactions not read";
    }
    // The abort is tested first, so that no member is read once the store's lifetime has ended.
    if (signal.aborted() || generation != generation_)
        co_return;
    reading_ = false;
    if (!stored)
        co_return;
    QList<RecentReaction> entries = readRecentReactions(QJsonDocument::fromJson(stored->toUtf8()).array());
    const auto replayed = std::exchange(recordedWhileReading_, {});
    // Replayed with the original times. If the stored entry has weight 1 from 14 days before the
    // tap, this gives 1.5, where the interim list had only 1.
    for (const auto &[type, at] : replayed)
        entries = recordRecentReaction(std::move(entries), type, at);
    entries_ = std::move(entries);
    if (!replayed.isEmpty())
        store();
    Q_EMIT changed();
}

QList<RecentReaction> RecentReactionsStore::ranked(const QStringList &catalogOrder) const {
    return rankRecentReactions(entries_, clock_.wallMs(), catalogOrder);
}

void RecentReactionsStore::record(const QString &reactionTypeId, const QStringList &catalogOrder) {
    // Without a user there is no scope to record for, so the use is dropped.
    if (key_.isEmpty())
        return;
    // Noted for the replay as well as applied below, so the use shows at once and is not lost when
    // the stored list replaces entries_.
    if (reading_)
        recordedWhileReading_.append({reactionTypeId, clock_.wallMs()});
    entries_ = recordRecentReaction(entries_, reactionTypeId, clock_.wallMs(), catalogOrder);
    store();
    Q_EMIT changed();
}

void RecentReactionsStore::store() {
    // The task is not awaited: a QCoro task starts at once and runs on when its handle is
    // discarded. writeQuietly() handles the write's failure itself, as nobody would see it here.
    writeQuietly(storage_, key_,
                 QString::fromUtf8(QJsonDocument(writeRecentReactions(entries_).toArray()).toJson(QJsonDocument::Compact)));
}

} // namespace plix
