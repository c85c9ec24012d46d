#pragma once

// Two islands whose last messages differ only in how a zone-less service time
// is read: "b" at 08:00 with no zone, "a" at 03:00 UTC. Read as UTC
// (overseas) "b" is newer; read at +08:00 (cn) it is 00:00 UTC and older.

#include "core/env/market.h"
#include "core/inbox/group_summary.h"
#include "core/inbox/inbox_rules.h"

#include <QtCore/QStringList>

namespace plix::test {

// The conversation ids in the order the island list shows them, as the
// process reads zone-less times now.
inline QStringList zoneLessIslandOrder() {
    GroupSummary a;
    a.conversationId = QStringLiteral("a");
    a.lastMessageAt = QStringLiteral("2024-05-01T03:00:00Z");
    GroupSummary b;
    b.conversationId = QStringLiteral("b");
    b.lastMessageAt = QStringLiteral("2024-05-01T08:00:00");
    const QList<GroupSummary> groups{a, b};
    QStringList ids;
    for (const int i : inboxOrder(groups, {}, {}))
        ids << groups[i].conversationId;
    return ids;
}

inline QStringList expectedZoneLessIslandOrder(Market market) {
    return market == Market::Overseas ? QStringList{QStringLiteral("b"), QStringLiteral("a")}
                                      : QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

inline Market otherMarket(Market market) {
    return market == Market::Overseas ? Market::Cn : Market::Overseas;
}

} // namespace plix::test
