/*
 * Turns a message's reactions into drawable pills in one pass that keeps their order: a reaction
 * needs a usable count, takes its look from the directory or else from itself, and is dropped when
 * that gives neither emoji nor image.
 */
#include "core/reactions/reaction_pills.h"

#include <cmath>

namespace plix {

QList<ReactionPill> reactionPills(const QList<ImReaction> &reactions, const QString &ownParticipantId,
                                  const ReactionDirectory &directory) {
    QList<ReactionPill> pills;
    for (const auto &reaction : reactions) {
        if (!std::isfinite(reaction.count) || reaction.count < 1)
            continue;
        // The cap keeps the cast within int: 3e9 becomes 1,000,000,000, while 2.7 is cut to 2.
        ReactionPill pill{.type = reaction.reactionTypeId, .count = int(std::min(reaction.count, 1e9))};
        if (const ImReactionOption *option = findReactionType(directory, reaction.reactionTypeId)) {
            pill.emoji = option->emoji.value_or(QString());
            pill.assetUrl = option->renderType == u"image" ? option->assetUrl.value_or(QString()) : QString();
        } else {
            pill.emoji = reaction.emoji.value_or(QString());
            if (reaction.assetUrl && reaction.assetUrl->startsWith(QStringLiteral("https://")))
                pill.assetUrl = *reaction.assetUrl;
        }
        if (pill.emoji.isEmpty() && pill.assetUrl.isEmpty())
            continue;
        // An empty own id matches nobody, so the pill is not marked as the user's while that id is
        // unknown.
        for (const auto &participant : reaction.participants)
            pill.mine = pill.mine || (!ownParticipantId.isEmpty() && participant.participantId == ownParticipantId);
        pills.append(std::move(pill));
    }
    return pills;
}

} // namespace plix
