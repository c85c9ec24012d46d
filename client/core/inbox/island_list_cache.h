#pragma once

#include "core/async/debouncer.h"
#include "core/async/deferred.h"
#include "core/async/lifetime.h"
#include "core/inbox/group_summary.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

class Clock;
class KeyValueStore;

// Whose list it is: a list kept for one account never shows for another.
struct IslandListAccount {
    QString apiOrigin;
    QString userNo;
    bool operator==(const IslandListAccount &) const = default;
};

// "island-list:<userNo>|<API origin>": the user first, so that all of a
// user's lists go by one prefix.
QString islandListCacheKey(const IslandListAccount &account);
// Where the list's first islands are kept: under the list's key, so that the
// user's prefix covers it too.
QString islandListHeadCacheKey(const IslandListAccount &account);

// The last island list each account was answered, kept in the profile so a
// start can draw it before the service answers. The cards are kept as the
// service sent them (at most kMaxKeptIslands, at most kMaxBytes of text) and
// read back by the same card reader as an answer; a kept list that does not
// read is dropped without a word. A burst of answers is written once, after
// a quiet spell, through the store's own worker.
class IslandListCache {
public:
    static constexpr qint64 kWriteQuietMs = 2'000;
    static constexpr qint64 kWriteMaxWaitMs = 10'000;
    static constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;
    // The first islands of each kept list are kept apart as well, so that a
    // start draws them before the whole list is read.
    static constexpr qsizetype kHeadIslands = 50;

    // With `readPool`, a long list is parsed and read in parts on it.
    IslandListCache(KeyValueStore &storage, Clock &clock, QThreadPool *readPool = nullptr);
    // Writes what is still waiting: the last answer of a run is kept too.
    ~IslandListCache();
    IslandListCache(const IslandListCache &) = delete;
    IslandListCache &operator=(const IslandListCache &) = delete;

    // `cards`: the account's newest answer, in the service's order.
    void remember(IslandListAccount account, QJsonArray cards);
    // The account's kept list as group summaries; nothing when none is kept
    // or it does not read. Never throws.
    QCoro::Task<std::optional<QList<GroupSummary>>> read(IslandListAccount account);
    // The first kHeadIslands of it, the same way.
    QCoro::Task<std::optional<QList<GroupSummary>>> readHead(IslandListAccount account);
    // Starts reading the account's kept list and its head now, so that the
    // next reads find them read: a start reads them while the window builds.
    void prefetch(IslandListAccount account);
    // Drops every list kept for the user, also one still waiting to be written.
    void forget(const QString &userNo);

private:
    using KeptList = std::optional<QList<GroupSummary>>;
    QCoro::Task<KeptList> readStored(QString key, QThreadPool *pool);
    QCoro::Task<> fill(QString key, QThreadPool *pool, Deferred<KeptList> result);
    void write();

    KeyValueStore &storage_;
    QThreadPool *readPool_;
    std::optional<IslandListAccount> pendingAccount_;
    QJsonArray pendingCards_;
    Debouncer writer_;
    // The prefetched lists, handed to the next reads of their account.
    struct Prefetched {
        IslandListAccount account;
        Deferred<KeptList> head;
        Deferred<KeptList> whole;
    };
    std::optional<Prefetched> prefetched_;
    Lifetime lifetime_; // last: ends first
};

// The compact JSON text of the first of `cards` that fit in `maxBytes`.
QByteArray islandListText(const QJsonArray &cards, qsizetype maxBytes);
// The same of the first IslandListCache::kHeadIslands of them.
QByteArray islandListHeadText(const QJsonArray &cards);

} // namespace plix
