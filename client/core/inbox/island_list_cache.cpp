/*
 * Keeps the last island list of each account in the key-value store and reads it back as group
 * summaries. An answer waits in the pending account and cards until the debouncer runs write(),
 * which stores the whole list and a short head under two keys. Reads go through readStored(),
 * which fetches the text, parses it off the event loop and removes an entry that does not parse.
 * prefetch() starts both reads early and parks them in prefetched_; readHead() only looks at them
 * while read() takes them away, so the head has to be asked for first to profit.
 */
#include "core/inbox/island_list_cache.h"

#include "core/async/off_thread.h"
#include "core/errors/error.h"
#include "core/http/json_parts.h"
#include "core/logging/categories.h"
#include "core/schema/array_in_parts.h"
#include "core/schema/parse.h"
#include "core/session/space_cards.h"
#include "core/storage/key_value_store.h"

#include <QtCore/QJsonDocument>

#include <algorithm>

#include <utility>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The closing bar ends the user number: without it, dropping the lists of user "12" would also
// match those of user "123".
QString userPrefix(const QString &userNo) {
    return u"island-list:"_s + userNo + u"|"_s;
}

// Fire and forget: the store runs it on its worker, and a list that was not
// kept only costs the next start its head start.
QCoro::Task<> store(KeyValueStore &storage, QString key, QString text) {
    try {
        // An empty text removes the key, so callers write and drop an entry through the same call.
        auto writing = text.isEmpty() ? storage.remove(std::move(key)) : storage.set(std::move(key), std::move(text));
        co_await std::move(writing);
    } catch (const StorageError &) {
    }
}

QCoro::Task<> dropAll(KeyValueStore &storage, QString prefix, AbortSignal alive) {
    try {
        auto listing = storage.keys(std::move(prefix));
        QStringList keys = co_await std::move(listing);
        // The listing may finish after the cache has ended; nothing in this frame keeps the store
        // alive, so it is not used again then.
        if (alive.aborted() || keys.isEmpty())
            co_return;
        auto removing = storage.removeMany(std::move(keys));
        co_await std::move(removing);
    } catch (const StorageError &) {
    }
}

bool isKnown(const IslandListAccount &account) {
    return !account.userNo.isEmpty() && !account.apiOrigin.isEmpty();
}

// The group summaries of a kept list's text; throws when it does not read.
QList<GroupSummary> keptSummaries(const QByteArray &bytes, QThreadPool *pool) {
    // The size is checked before any parsing. Like a parse error, this exception ends in
    // readStored(), which removes the entry.
    if (bytes.size() > IslandListCache::kMaxBytes)
        throw ValidationError(u"cache"_s, u"too large"_s);
    const QJsonValue value = parseStoredJson(bytes, pool, "cache");
    const QList<IslandListCard> cards = schema::parse(
        value,
        [pool](const QJsonValue &array) {
            return schema::readArrayInParts(pool, keptIslandCards(array), readIslandListCard);
        },
        "cache");
    QList<GroupSummary> summaries;
    summaries.reserve(cards.size());
    // A card without a summary is skipped, so the result can be shorter than the kept array.
    for (const IslandListCard &card : cards) {
        if (card.summary)
            summaries.append(*card.summary);
    }
    return summaries;
}

} // namespace

QString islandListHeadCacheKey(const IslandListAccount &account) {
    return islandListCacheKey(account) + u"|head"_s;
}

QString islandListCacheKey(const IslandListAccount &account) {
    return userPrefix(account.userNo) + account.apiOrigin;
}

QByteArray islandListText(const QJsonArray &cards, qsizetype maxBytes) {
    QJsonArray kept = cards.size() > kMaxKeptIslands ? keptIslandCards(cards).toArray() : cards;
    QByteArray text = QJsonDocument(kept).toJson(QJsonDocument::Compact);
    // Example: 1,000 cards make 10,000,000 bytes and 8,388,608 are allowed; 1,000 * 0.95 *
    // 0.8388608 gives 796 cards. The bound of size - 1 drops at least one card per round, so the
    // loop ends even if the estimate is too high, at worst with an empty array.
    while (text.size() > maxBytes && !kept.isEmpty()) {
        // Cards are alike in size: one cut to the share that fits, a little under.
        const qsizetype fit = std::min(kept.size() - 1, qsizetype(double(kept.size()) * 0.95 * double(maxBytes) /
                                                                   double(text.size())));
        while (kept.size() > fit)
            kept.removeLast();
        text = QJsonDocument(kept).toJson(QJsonDocument::Compact);
    }
    return text;
}

QByteArray islandListHeadText(const QJsonArray &cards) {
    QJsonArray head;
    for (qsizetype i = 0; i < std::min(cards.size(), IslandListCache::kHeadIslands); ++i)
        head.append(cards.at(i));
    return islandListText(head, IslandListCache::kMaxBytes);
}

IslandListCache::IslandListCache(KeyValueStore &storage, Clock &clock, QThreadPool *readPool)
    : storage_(storage), readPool_(readPool),
      writer_(clock, kWriteQuietMs, [this] { write(); }, kWriteMaxWaitMs) {}

IslandListCache::~IslandListCache() {
    // Runs write() while the members it uses still exist; the store() calls it starts own their
    // key and text.
    writer_.flush();
}

void IslandListCache::remember(IslandListAccount account, QJsonArray cards) {
    if (!isKnown(account))
        return;
    prefetched_.reset(); // older than this answer
    // There is only one pending slot, so the flush has to come before the new account is put in
    // it. Another answer for the same account simply replaces the waiting one.
    if (pendingAccount_ && *pendingAccount_ != account)
        writer_.flush(); // the other account's list is written as it was
    pendingAccount_ = std::move(account);
    pendingCards_ = std::move(cards);
    writer_.call();
}

void IslandListCache::write() {
    if (!pendingAccount_)
        return;
    // Emptying the slot first makes a later flush without a new answer return at once.
    const IslandListAccount account = *std::exchange(pendingAccount_, std::nullopt);
    const QJsonArray cards = std::exchange(pendingCards_, {});
    // An array without cards serialises to "[]", which is the two bytes the test below looks for.
    // Trimming can end there as well.
    const QByteArray text = islandListText(cards, kMaxBytes);
    // An empty list is kept as nothing: a start then waits for the answer.
    const bool empty = text.size() <= 2;
    [[maybe_unused]] auto writing =
        store(storage_, islandListCacheKey(account), empty ? QString() : QString::fromUtf8(text));
    // The head is written or removed along with the list, so an emptied list leaves no old head
    // for the next start to draw.
    const QByteArray head = empty ? QByteArray() : islandListHeadText(cards);
    [[maybe_unused]] auto writingHead = store(storage_, islandListHeadCacheKey(account), QString::fromUtf8(head));
}

void IslandListCache::forget(const QString &userNo) {
    if (prefetched_ && prefetched_->account.userNo == userNo)
        prefetched_.reset();
    if (pendingAccount_ && pendingAccount_->userNo == userNo) {
        // Without the cancel and the cleared slot, the waiting write would bring the list back
        // after it was dropped.
        writer_.cancel();
        pendingAccount_.reset();
        pendingCards_ = {};
    }
    // The prefix holds no API origin, so this reaches the user's lists and heads of every origin.
    [[maybe_unused]] auto dropping = dropAll(storage_, userPrefix(userNo), lifetime_.signal());
}

QCoro::Task<IslandListCache::KeptList> IslandListCache::read(IslandListAccount account) {
    if (!isKnown(account))
        co_return std::nullopt;
    if (prefetched_ && prefetched_->account == account) {
        // A prefetched list is handed out once; a second read goes to the store. The local copy of
        // the deferred keeps the result reachable while this waits, whatever happens to
        // prefetched_.
        const Deferred<KeptList> whole = std::exchange(prefetched_, std::nullopt)->whole;
        co_return co_await whole;
    }
    auto reading = readStored(islandListCacheKey(account), readPool_);
    co_return co_await std::move(reading);
}

QCoro::Task<IslandListCache::KeptList> IslandListCache::readHead(IslandListAccount account) {
    if (!isKnown(account))
        co_return std::nullopt;
    if (prefetched_ && prefetched_->account == account) {
        // Copied but not taken, so that a following read() still finds the whole list.
        const Deferred<KeptList> head = prefetched_->head;
        co_return co_await head;
    }
    auto reading = readStored(islandListHeadCacheKey(account), nullptr);
    co_return co_await std::move(reading);
}

void IslandListCache::prefetch(IslandListAccount account) {
    if (!isKnown(account))
        return;
    // A new prefetch replaces the old one with fresh deferreds. Earlier fills hold their own, so
    // readers already waiting on those still get an answer.
    prefetched_ = Prefetched{.account = account, .head = {}, .whole = {}};
    // The head first: the store answers in call order.
    [[maybe_unused]] auto head = fill(islandListHeadCacheKey(account), nullptr, prefetched_->head);
    [[maybe_unused]] auto whole = fill(islandListCacheKey(account), readPool_, prefetched_->whole);
}

QCoro::Task<> IslandListCache::fill(QString key, QThreadPool *pool, Deferred<KeptList> result) {
    auto reading = readStored(std::move(key), pool);
    // readStored() turns storage and parse errors into an empty result, so the deferred is
    // resolved then too and its readers do not wait forever.
    result.resolve(co_await std::move(reading));
}

QCoro::Task<IslandListCache::KeptList> IslandListCache::readStored(QString key, QThreadPool *pool) {
    // Taken before the first wait: after each one, members may only be used if this signal has not
    // been aborted.
    const AbortSignal alive = lifetime_.signal();
    std::optional<QString> text;
    try {
        auto reading = storage_.get(key);
        text = co_await std::move(reading);
    } catch (const StorageError &) {
        // A failed store access says nothing about the kept text, so the entry stays.
        co_return std::nullopt;
    }
    if (!text || alive.aborted())
        co_return std::nullopt;
    try {
        // Read off the event loop: a start does this while the window builds.
        auto reading = offThread(pool, [bytes = text->toUtf8(), pool] { return keptSummaries(bytes, pool); });
        QList<GroupSummary> summaries = co_await std::move(reading);
        if (alive.aborted())
            co_return std::nullopt;
        co_return summaries;
    } catch (const std::exception &error) {
        qCInfo(lcCore) << "kept island list dropped:" << error.what();
    }
    if (alive.aborted())
        co_return std::nullopt;
    // Removed so that the next start does not parse the same unreadable text again.
    [[maybe_unused]] auto dropping = store(storage_, key, QString());
    co_return std::nullopt;
}

} // namespace plix
