#pragma once

#include "core/messages/message_record.h"
#include "core/reactions/reaction_catalog.h"

#include <QtCore/QList>

namespace plix {

// A message shows at most this many rows of reaction pills.
inline constexpr int kReactionRowCount = 3;

// One pill under a message: how the type is drawn, how many chose it, and
// whether the user is among them.
struct ReactionPill {
    QString type;
    QString emoji;    // empty for an image type
    QString assetUrl; // https, for an image type
    int count = 0;
    bool mine = false;
    bool operator==(const ReactionPill &) const = default;
};

// The message's reactions in the service's order. A type the directory knows
// is drawn as the directory says (also one that left the catalog); an
// unknown one by what the reaction itself carries, and left out when that
// is nothing. Counts below one are left out.
QList<ReactionPill> reactionPills(const QList<ImReaction> &reactions, const QString &ownParticipantId,
                                  const ReactionDirectory &directory);

} // namespace plix
