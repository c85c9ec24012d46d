/*
 * Decides whether and how much to prefetch, picks the conversations and fills the cache with their
 * first pages. The settings are parsed with defaults for unusable values and then frozen per user
 * by the latch. The pull works from a target list made once at the start, while the cache and the
 * signed-in user can change during each request, so both are checked again before anything is
 * seeded.
 */
#include "core/inbox/inbox_prefetch.h"

#include "core/errors/error.h"
#include "core/im/im_messages_api.h"
#include "core/inbox/conversation_cache.h"
#include "core/inbox/inbox_rules.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Leaves `into` at its default when the value is missing, not a number or below 1: 15.9 gives 15,
// 0.5 changes nothing.
void readCount(const QJsonObject &o, const QString &key, int &into) {
    const QJsonValue value = o.value(key);
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // The cap is applied before the cast, because converting a double beyond int's range is
    // undefined.
    if (std::isfinite(number) && number >= 1)
        into = int(std::min(std::floor(number), 1e9));
}

} // namespace

PrefetchConfig readPrefetchConfig(const QJsonValue &value) {
    PrefetchConfig config;
    // A value that is not an object reads as an empty one, so every field keeps its default.
    const QJsonObject o = value.toObject();
    if (o.value(u"enabledV2"_s).isBool())
        config.enabled = o.value(u"enabledV2"_s).toBool();
    readCount(o, u"maxConversations"_s, config.maxConversations);
    readCount(o, u"pageSize"_s, config.pageSize);
    readCount(o, u"topUpBelow"_s, config.topUpBelow);
    return config;
}

PrefetchConfig PrefetchConfigLatch::current(const QString &userNo, bool launchSettingsFresh,
                                            const QJsonValue &imPrefetchConfig) {
    // Another user must not inherit the frozen settings, so the decision starts over.
    if (userNo != userNo_) {
        userNo_ = userNo;
        frozen_.reset();
    }
    // Once frozen, later launch settings are ignored until the user changes.
    if (!frozen_ && (launchSettingsFresh || imPrefetchConfig.toObject().value(u"enabledV2"_s).isBool()))
        frozen_ = readPrefetchConfig(imPrefetchConfig);
    // The defaults have prefetching off, so nothing is pulled before the decision is made.
    return frozen_.value_or(PrefetchConfig{});
}

QStringList prefetchTargets(const QList<GroupSummary> &groups, const ConversationCachePort &cache, int max) {
    struct Candidate {
        QString conversationId;
        qint64 lastMessageMs;
    };
    QList<Candidate> candidates;
    for (const GroupSummary &group : groups) {
        // A conversation without a readable time counts as 0 and sorts behind those with later
        // times.
        candidates.append({group.conversationId, timestampMs(group.lastMessageAt)});
        if (group.directAi)
            candidates.append({group.directAi->conversationId, timestampMs(group.directAi->lastMessageAt)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.lastMessageMs > b.lastMessageMs; });
    QStringList targets;
    QSet<QString> seen;
    for (const Candidate &candidate : candidates) {
        // Only accepted targets count toward the limit: with max 2 and A, B, C newest first, a
        // cached A is passed over and B and C are taken.
        if (targets.size() >= max)
            break;
        if (candidate.conversationId.isEmpty() || seen.contains(candidate.conversationId))
            continue;
        seen.insert(candidate.conversationId);
        if (!cache.isCached(candidate.conversationId) && !cache.isOpen(candidate.conversationId))
            targets.append(candidate.conversationId);
    }
    return targets;
}

// The list, settings and callback are taken by value because the coroutine uses them after it
// suspends.
QCoro::Task<> prefetchConversations(ImMessagesApi &api, ConversationCachePort &cache, QList<GroupSummary> groups,
                                    PrefetchConfig config, std::function<QString()> currentUserNo) {
    if (!config.enabled)
        co_return;
    const QString userNo = currentUserNo();
    const QStringList targets = prefetchTargets(groups, cache, config.maxConversations);
    // With chunks of 100, 250 targets go out as 100, 100 and 50, one request after the other.
    for (qsizetype start = 0; start < targets.size(); start += BATCH_PULL_MAX_ITEMS) {
        const QStringList chunk = targets.mid(start, BATCH_PULL_MAX_ITEMS);
        ImBatchPullRequest request{.limit = config.pageSize, .includeParticipants = true};
        QHash<QString, quint64> generations;
        for (const QString &id : chunk) {
            request.items.append({.conversationId = id});
            // Noted before the request leaves, so a conversation whose cache changed meanwhile can
            // be told apart when its page arrives.
            generations.insert(id, cache.generation(id));
        }
        QList<ImBatchPullResult> results;
        try {
            auto call = api.batchPullMessages(std::move(request));
            results = co_await std::move(call);
        } catch (const Error &) {
            co_return; // the resync machinery tries again later
        }
        // The reply belongs to the user who asked; after a switch it must not reach the cache.
        if (currentUserNo() != userNo)
            co_return;
        for (const ImBatchPullResult &result : results) {
            // Also skips a result for a conversation that was not in this chunk.
            const auto generation = generations.constFind(result.conversationId);
            if (result.status != u"OK"_s || generation == generations.constEnd() ||
                cache.generation(result.conversationId) != *generation)
                continue;
            // The conversation may have been cached or opened while the request ran; the pulled
            // page must not replace that.
            if (!result.items.isEmpty() && !cache.isCached(result.conversationId) &&
                !cache.isOpen(result.conversationId))
                cache.seed(result.conversationId, result.items, result.hasMore.value_or(false));
            // Checked apart from the messages, so participants are seeded even when the page is
            // empty or the messages are already cached.
            if (result.participants && !cache.hasParticipants(result.conversationId))
                cache.seedParticipants(result.conversationId, result.myParticipantId.value_or(QString()),
                                       *result.participants);
        }
    }
}

} // namespace plix
