#include "core/inbox/island_list_cache.h"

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

QString userPrefix(const QString &userNo) {
    return u"island-list:"_s + userNo + u"|"_s;
}

// Fire and forget: the store runs it on its worker, and a list that was not
// kept only costs the next start its head start.
QCoro::Task<> store(KeyValueStore &storage, QString key, QString text) {
    try {
        auto writing = text.isEmpty() ? storage.remove(std::move(key)) : storage.set(std::move(key), std::move(text));
        co_await std::move(writing);
    } catch (const StorageError &) {
    }
}

QCoro::Task<> dropAll(KeyValueStore &storage, QString prefix, AbortSignal alive) {
    try {
        auto listing = storage.keys(std::move(prefix));
        QStringList keys = co_await std::move(listing);
        if (alive.aborted() || keys.isEmpty())
            co_return;
        auto removing = storage.removeMany(std::move(keys));
        co_await std::move(removing);
    } catch (const StorageError &) {
    }
}

} // namespace

QString islandListCacheKey(const IslandListAccount &account) {
    return userPrefix(account.userNo) + account.apiOrigin;
}

QByteArray islandListText(const QJsonArray &cards, qsizetype maxBytes) {
    QJsonArray kept = cards.size() > kMaxKeptIslands ? keptIslandCards(cards).toArray() : cards;
    QByteArray text = QJsonDocument(kept).toJson(QJsonDocument::Compact);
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

IslandListCache::IslandListCache(KeyValueStore &storage, Clock &clock, QThreadPool *readPool)
    : storage_(storage), readPool_(readPool),
      writer_(clock, kWriteQuietMs, [this] { write(); }, kWriteMaxWaitMs) {}

IslandListCache::~IslandListCache() {
    writer_.flush();
}

void IslandListCache::remember(IslandListAccount account, QJsonArray cards) {
    if (account.userNo.isEmpty() || account.apiOrigin.isEmpty())
        return;
    if (pendingAccount_ && *pendingAccount_ != account)
        writer_.flush(); // the other account's list is written as it was
    pendingAccount_ = std::move(account);
    pendingCards_ = std::move(cards);
    writer_.call();
}

void IslandListCache::write() {
    if (!pendingAccount_)
        return;
    const QString key = islandListCacheKey(*std::exchange(pendingAccount_, std::nullopt));
    const QByteArray text = islandListText(std::exchange(pendingCards_, {}), kMaxBytes);
    // An empty list is kept as nothing: a start then waits for the answer.
    const bool empty = text.size() <= 2;
    [[maybe_unused]] auto writing = store(storage_, key, empty ? QString() : QString::fromUtf8(text));
}

void IslandListCache::forget(const QString &userNo) {
    if (pendingAccount_ && pendingAccount_->userNo == userNo) {
        writer_.cancel();
        pendingAccount_.reset();
        pendingCards_ = {};
    }
    [[maybe_unused]] auto dropping = dropAll(storage_, userPrefix(userNo), lifetime_.signal());
}

QCoro::Task<std::optional<QList<GroupSummary>>> IslandListCache::read(IslandListAccount account) {
    if (account.userNo.isEmpty() || account.apiOrigin.isEmpty())
        co_return std::nullopt;
    const AbortSignal alive = lifetime_.signal();
    const QString key = islandListCacheKey(account);
    QThreadPool *const pool = readPool_;
    std::optional<QString> text;
    try {
        auto reading = storage_.get(key);
        text = co_await std::move(reading);
    } catch (const StorageError &) {
        co_return std::nullopt;
    }
    if (!text || alive.aborted())
        co_return std::nullopt;
    try {
        const QByteArray bytes = text->toUtf8();
        if (bytes.size() > kMaxBytes)
            throw ValidationError(u"cache"_s, u"too large"_s);
        std::optional<QJsonValue> value = parseJsonInParts(bytes, pool);
        if (!value) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray())
                throw ValidationError(u"cache"_s, u"not a JSON array"_s);
            value = QJsonValue(document.array());
        }
        const QList<IslandListCard> cards = schema::parse(
            *value,
            [pool](const QJsonValue &array) {
                return schema::readArrayInParts(pool, keptIslandCards(array), readIslandListCard);
            },
            "cache");
        QList<GroupSummary> summaries;
        summaries.reserve(cards.size());
        for (const IslandListCard &card : cards) {
            if (card.summary)
                summaries.append(*card.summary);
        }
        co_return summaries;
    } catch (const std::exception &error) {
        qCInfo(lcCore) << "kept island list dropped:" << error.what();
    }
    [[maybe_unused]] auto dropping = store(storage_, key, QString());
    co_return std::nullopt;
}

} // namespace plix
