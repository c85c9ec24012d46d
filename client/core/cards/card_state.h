#pragma once

// The card state of one message, how a read or an action answer merges into
// it, and the card as displayed with the pending actions laid over it.

#include "core/cards/card_wire.h"

#include <QtCore/QList>

#include <optional>

namespace plix {

// An action shown before the service answered it.
struct OptimisticCardAction {
    quint64 id = 0;
    QJsonObject action; // resolved
    QString headline;   // fire.ack only
};

struct CardInflight {
    qint64 seq = 0;
    int invAtStart = 0;
};

struct AppliedCard {
    qint64 seq = 0;
    AttachedCard card;
};

struct CardStateEntry {
    std::optional<AppliedCard> applied;
    qint64 barrierSeq = 0;
    int inv = 0;
    int fetchedInv = -1;
    QList<OptimisticCardAction> optimistic;
    QStringList deps;
    std::optional<qint64> lastValidatedAt; // wall ms
    std::optional<qint64> validUntil;      // wall ms
    std::optional<qint64> expiredSeq;      // the applied seq already invalidated for expiry
    std::optional<qint64> expiredFor;      // the validUntil that invalidation was for
    std::optional<CardInflight> inflight;
    bool readError = false;

    bool stale() const { return inv > fetchedInv; }
};

enum class CardMergeKind { Read, Action };

struct CardMergeStamp {
    qint64 seq = 0;
    int invAtStart = 0;
};

// False when the state was older than what is applied (or behind an action's
// barrier) or did not validate, and nothing changed.
bool mergeCardState(CardStateEntry &entry, const QJsonValue &card, CardMergeStamp stamp, qint64 nowWallMs,
                    CardMergeKind kind);

// The applied card with the optimistic actions applied in order over its data.
std::optional<QJsonObject> displayedCard(const CardStateEntry &entry);

// One action over card JSON (data and, for fire.ack, the shell's folding).
QJsonObject applyOptimisticAction(QJsonObject card, const OptimisticCardAction &action);

} // namespace plix
