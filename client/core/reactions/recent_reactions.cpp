/*
 * Ranks, updates and serializes the list of recently used reactions, as pure functions that take
 * the time as an argument. Recording a use folds the old decayed weight into a new entry and ranks
 * the list again; the quick row is then drawn from that ranking and the offered types. Weights are
 * stored undecayed beside their time of last use, so decay is worked out afresh at each ranking.
 */
#include "core/reactions/recent_reactions.h"

#include "core/text/path_component.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Keeps zero, negative and non-finite weights out of the ranking, where a NaN would break the
// ordering the sort needs.
double usableWeight(double weight) {
    return std::isfinite(weight) && weight > 0 ? weight : 1.0;
}

} // namespace

double decayedWeight(const RecentReaction &entry, qint64 nowMs) {
    const double elapsed = double(std::max<qint64>(0, nowMs - entry.lastUsedAt));
    // A weight of 4 last used 28 days ago is two half-lives old and counts 4 * 0.5 * 0.5 = 1.
    return usableWeight(entry.weight) * std::pow(0.5, elapsed / double(kRecentReactionHalfLifeMs));
}

QList<RecentReaction> rankRecentReactions(QList<RecentReaction> entries, qint64 nowMs,
                                          const QStringList &catalogOrder) {
    const auto position = [&catalogOrder](const QString &id) {
        const qsizetype at = catalogOrder.indexOf(id);
        // With three ids in the catalog, an unlisted one gets position 3, behind 0 to 2.
        return at < 0 ? catalogOrder.size() : at;
    };
    // Stable, so entries equal in weight, time and position keep the order they came in.
    std::stable_sort(entries.begin(), entries.end(), [&](const RecentReaction &a, const RecentReaction &b) {
        const double wa = decayedWeight(a, nowMs);
        const double wb = decayedWeight(b, nowMs);
        if (wa != wb)
            return wa > wb;
        if (a.lastUsedAt != b.lastUsedAt)
            return a.lastUsedAt > b.lastUsedAt;
        return position(a.reactionTypeId) < position(b.reactionTypeId);
    });
    if (entries.size() > kMaxRecentReactions)
        entries.resize(kMaxRecentReactions);
    return entries;
}

QList<RecentReaction> recordRecentReaction(QList<RecentReaction> entries, const QString &reactionTypeId,
                                           qint64 nowMs, const QStringList &catalogOrder) {
    double earlier = 0;
    entries.removeIf([&](const RecentReaction &entry) {
        if (entry.reactionTypeId != reactionTypeId)
            return false;
        // An entry of weight 1 used 14 days ago leaves 0.5 here, so its replacement starts at 1.5
        // with the decay counted from now.
        earlier = decayedWeight(entry, nowMs);
        return true;
    });
    entries.append({.reactionTypeId = reactionTypeId, .weight = 1 + earlier, .lastUsedAt = nowMs});
    return rankRecentReactions(std::move(entries), nowMs, catalogOrder);
}

QStringList quickReactionTypes(const QList<RecentReaction> &ranked, const QList<ImReactionOption> &offered) {
    QStringList offeredIds;
    for (const auto &option : offered)
        offeredIds << option.id;
    QStringList row;
    // With a, x, b ranked and b, c, a, d, e, f, g offered, this loop takes a and b and skips x;
    // the next one fills up with c, d, e and f. Fewer than six come out when fewer are offered.
    for (const auto &entry : ranked) {
        if (row.size() == kQuickReactionCount)
            return row;
        if (offeredIds.contains(entry.reactionTypeId) && !row.contains(entry.reactionTypeId))
            row << entry.reactionTypeId;
    }
    for (const QString &id : offeredIds) {
        if (row.size() == kQuickReactionCount)
            break;
        if (!row.contains(id))
            row << id;
    }
    return row;
}

QList<RecentReaction> readRecentReactions(const QJsonValue &value) {
    QList<RecentReaction> out;
    QSet<QString> seen;
    // A value that is not an array reads as an empty list. Of entries with the same id, the first
    // valid one is kept.
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject entry = item.toObject();
        const QJsonValue id = entry.value(u"reactionTypeId"_s);
        const QJsonValue lastUsedAt = entry.value(u"lastUsedAt"_s);
        if (!id.isString() || id.toString().isEmpty() || !lastUsedAt.isDouble() ||
            !std::isfinite(lastUsedAt.toDouble()) || seen.contains(id.toString()))
            continue;
        seen.insert(id.toString());
        // A missing or non-numeric weight is passed on as 0, which usableWeight() turns into 1.
        const QJsonValue weight = entry.value(u"weight"_s);
        out.append({.reactionTypeId = id.toString(),
                    .weight = usableWeight(weight.isDouble() ? weight.toDouble() : 0),
                    .lastUsedAt = qint64(lastUsedAt.toDouble())});
    }
    // Cuts in stored order without sorting, so the list has to be written in ranked order for the
    // strongest entries to survive.
    if (out.size() > kMaxRecentReactions)
        out.resize(kMaxRecentReactions);
    return out;
}

QJsonValue writeRecentReactions(const QList<RecentReaction> &entries) {
    QJsonArray out;
    for (const auto &entry : entries) {
        // A double holds whole numbers exactly up to 2^53, far beyond present wall-clock
        // milliseconds.
        out.append(QJsonObject{{u"reactionTypeId"_s, entry.reactionTypeId},
                               {u"weight"_s, entry.weight},
                               {u"lastUsedAt"_s, double(entry.lastUsedAt)}});
    }
    return out;
}

QString recentReactionsKey(const QString &environment, const QString &userNo) {
    return u"@plix/recent_message_reactions_v1:"_s + encodePathComponent(environment + u":"_s + userNo);
}

} // namespace plix
