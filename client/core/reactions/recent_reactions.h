#pragma once

// The user's recently used reactions, ranked by a weight that halves every
// 14 days, so a habit fades but a burst long ago can still beat a little use
// today.

#include "core/messages/catalog_schema.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix {

inline constexpr qint64 kRecentReactionHalfLifeMs = 1'209'600'000; // 14 days
inline constexpr int kMaxRecentReactions = 64;
inline constexpr int kQuickReactionCount = 6;

struct RecentReaction {
    QString reactionTypeId;
    double weight = 1;
    qint64 lastUsedAt = 0; // wall ms
    bool operator==(const RecentReaction &) const = default;
};

// The weight decayed to `nowMs`. Time running backwards (a clock set back)
// counts as no time; a weight that is not a positive finite number counts 1.
double decayedWeight(const RecentReaction &entry, qint64 nowMs);

// Highest decayed weight first, then the most recent use, then the order of
// `catalogOrder` (ids not in it last); at most 64.
QList<RecentReaction> rankRecentReactions(QList<RecentReaction> entries, qint64 nowMs,
                                          const QStringList &catalogOrder = {});

// Records one use: weight 1 plus the decayed earlier weight, used now.
QList<RecentReaction> recordRecentReaction(QList<RecentReaction> entries, const QString &reactionTypeId,
                                           qint64 nowMs, const QStringList &catalogOrder = {});

// The quick row: the ranked recent types still offered, then the offered
// types in catalog order, six in all.
QStringList quickReactionTypes(const QList<RecentReaction> &ranked, const QList<ImReactionOption> &offered);

// Stored entries, cleaned: malformed ones and repeats of an id dropped, an
// invalid weight read as 1.
QList<RecentReaction> readRecentReactions(const QJsonValue &value);
QJsonValue writeRecentReactions(const QList<RecentReaction> &entries);

// "@plix/recent_message_reactions_v1:" and the percent-encoded scope
// "<environment>:<userNo>".
QString recentReactionsKey(const QString &environment, const QString &userNo);

} // namespace plix
