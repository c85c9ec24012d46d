/*
 * Pulls newer messages into conversations that are already cached, page by page, from the sequence
 * the cache has reached. warm() picks the targets and pulls them in batches or one at a time; both
 * ways hand their pages to applyPage, which decides whether another is needed. Failed ids go back
 * into warmSet_ for the next warm(). After each await the epoch or the conversation's cache
 * generation is compared, so answers to outdated requests are dropped.
 */
#include "core/inbox/conversation_warmer.h"

#include "core/env/api_response.h"
#include "core/im/im_messages_api.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Rethrows to get at the exception's type, so `error` must not be null. A 403 in either the
// answer's code or the HTTP status counts.
bool isAccessDenied(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        return e.code() == 403 || e.httpStatus() == 403;
    } catch (...) {
    }
    return false;
}

} // namespace

ConversationWarmer::ConversationWarmer(ImMessagesApi &api, ConversationCachePort &cache, std::function<bool()> useBatchPull,
                                       QObject *parent)
    : QObject(parent), api_(api), cache_(cache), useBatchPull_(std::move(useBatchPull)) {}

// A conversation needs a synced or cached sequence, as there is otherwise no point to pull from.
QStringList ConversationWarmer::candidates(const QStringList &ids) const {
    QStringList out;
    for (const QString &id : ids) {
        if (cache_.isOpen(id) || cache_.needsColdPull(id))
            continue;
        if (cache_.syncedSeq(id) || cache_.highestCachedSeq(id))
            out.append(id);
    }
    return out;
}

// Without a synced sequence it starts kBackfill below the highest cached one, to fetch again what
// may be missing there; the result does not go below 0.
qint64 ConversationWarmer::startSeq(const QString &conversationId) const {
    if (const auto synced = cache_.syncedSeq(conversationId))
        return *synced;
    return std::max<qint64>(0, cache_.highestCachedSeq(conversationId).value_or(0) - kBackfill);
}

bool ConversationWarmer::applyPage(const QString &conversationId, const QList<ImMessage> &items, bool hasMore,
                                   int page) {
    // Read before the messages are applied, because progress is measured by how far startSeq
    // moves. `page` counts from 0, so page + 1 is the number of pages pulled so far.
    const qint64 before = startSeq(conversationId);
    cache_.applyNewMessages(conversationId, items);
    if (!hasMore)
        return false;
    // More than five pages behind, or a page that does not move forward:
    // the conversation loads afresh when opened.
    if (page + 1 >= kMaxPages || startSeq(conversationId) <= before) {
        cache_.markColdPull(conversationId);
        return false;
    }
    return true;
}

// The new epoch makes a running warm() return false at its next check, before it can put failed
// ids back into the emptied set.
void ConversationWarmer::reset() {
    warmSet_.clear();
    ++epoch_;
}

QCoro::Task<bool> ConversationWarmer::warm(bool full) {
    QPointer<ConversationWarmer> self(this);
    const quint64 epoch = epoch_;
    QStringList ids = full ? cache_.cachedConversationIds() : QStringList(warmSet_.cbegin(), warmSet_.cend());
    for (const QString &id : std::as_const(warmSet_)) {
        if (!ids.contains(id))
            ids.append(id);
    }
    // Emptied before the pulls; only ids that fail are put back at the end, so those filtered out
    // by candidates() are not tried again from here.
    warmSet_.clear();
    const QStringList targets = candidates(ids);
    QStringList failed;
    if (useBatchPull_ && useBatchPull_()) {
        for (qsizetype at = 0; at < targets.size(); at += BATCH_PULL_MAX_ITEMS) {
            auto chunk = pullBatch(targets.mid(at, BATCH_PULL_MAX_ITEMS));
            failed.append(co_await std::move(chunk));
            if (!self || epoch_ != epoch)
                co_return false;
        }
    } else {
        for (const QString &id : targets) {
            auto one = pullOne(id);
            const Outcome outcome = co_await std::move(one);
            if (!self || epoch_ != epoch)
                co_return false;
            if (outcome == Outcome::Failed)
                failed.append(id);
        }
    }
    for (const QString &id : std::as_const(failed))
        warmSet_.insert(id);
    co_return failed.isEmpty();
}

QCoro::Task<ConversationWarmer::Outcome> ConversationWarmer::pullOne(QString conversationId) {
    QPointer<ConversationWarmer> self(this);
    // If this number changes during a request, the answer no longer fits the cached state and is
    // given up as Abandoned, which warm() does not count as a failure.
    const quint64 generation = cache_.generation(conversationId);
    for (int page = 0; page < kMaxPages; ++page) {
        std::exception_ptr failure;
        ImMessagePageAnswer answer;
        try {
            auto call = api_.fetchMessages(conversationId, {.afterSeq = startSeq(conversationId), .limit = kPageLimit});
            answer = co_await std::move(call);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || cache_.generation(conversationId) != generation)
            co_return Outcome::Abandoned;
        if (failure) {
            if (!isAccessDenied(failure))
                co_return Outcome::Failed;
            // Access was refused, so the cached copy is dropped and the id counts as done, not as
            // something to retry.
            cache_.evict(conversationId);
            co_return Outcome::Done;
        }
        if (!applyPage(conversationId, answer.items, answer.hasMore.value_or(false), page))
            break;
    }
    co_return Outcome::Done;
}

QCoro::Task<QStringList> ConversationWarmer::pullBatch(QStringList ids) {
    QPointer<ConversationWarmer> self(this);
    QHash<QString, quint64> generations;
    for (const QString &id : ids)
        generations.insert(id, cache_.generation(id));
    QStringList failed;
    QStringList pending = ids;
    // The pending ids advance together, so `round` is also the page number of each. If A and B
    // start and only A has more, round 1 asks for A alone.
    for (int round = 0; round < kMaxPages && !pending.isEmpty(); ++round) {
        ImBatchPullRequest request;
        request.limit = kPageLimit;
        for (const QString &id : pending)
            request.items.append({id, startSeq(id)});
        QList<ImBatchPullResult> results;
        bool requestFailed = false;
        try {
            auto call = api_.batchPullMessages(request);
            results = co_await std::move(call);
        } catch (...) {
            requestFailed = true;
        }
        if (!self)
            co_return failed;
        if (requestFailed) {
            // Only ids still pending fail; those finished in earlier rounds keep their result.
            failed.append(pending);
            co_return failed;
        }
        QStringList more;
        for (const QString &id : pending) {
            // The id is skipped without being marked failed, since its cached state was replaced
            // during the request.
            if (cache_.generation(id) != generations.value(id))
                continue;
            const auto found = std::find_if(results.cbegin(), results.cend(),
                                            [&](const ImBatchPullResult &r) { return r.conversationId == id; });
            // An id missing from the answer is treated like one with an unknown status, so it is
            // retried later.
            if (found == results.cend() || (found->status != u"OK"_s && found->status != u"FORBIDDEN"_s)) {
                failed.append(id);
            } else if (found->status == u"FORBIDDEN"_s) {
                cache_.evict(id);
            } else if (applyPage(id, found->items, found->hasMore.value_or(false), round)) {
                more.append(id);
            }
        }
        pending = more;
    }
    co_return failed;
}

} // namespace plix
