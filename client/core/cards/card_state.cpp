/*
 * Decides which answer about a message's card wins and what is shown while an action is still
 * pending. mergeCardState takes a card into an entry when its sequence number is newer than what
 * the entry holds, and stores the JSON as it came. displayedCard builds the shown card by running
 * the pending actions over a copy of that JSON, so removing a pending action undoes its effect
 * with no rollback step.
 */
#include "core/cards/card_state.h"

#include "core/cards/card_actions.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Deep enough for any data a card template can reach.
constexpr int kMaxDataDepth = 16;

QJsonObject setField(QJsonObject record, const QJsonObject &args) {
    record.insert(args.value(u"field"_s).toString(), args.value(u"value"_s));
    return record;
}

// The same item can sit in both record and records, so the field is set in each place where the id
// matches.
QJsonObject applyAppUpdate(QJsonObject data, const QJsonObject &args) {
    const QJsonValue id = args.value(u"id"_s);
    const QJsonObject record = data.value(u"record"_s).toObject();
    if (record.value(u"_id"_s) == id)
        data.insert(u"record"_s, setField(record, args));
    const QJsonValue records = data.value(u"records"_s);
    if (records.isArray()) {
        QJsonArray list = records.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonObject item = list.at(i).toObject();
            if (list.at(i).isObject() && item.value(u"_id"_s) == id)
                list.replace(i, setField(item, args));
        }
        data.insert(u"records"_s, list);
    }
    return data;
}

// Rebuilds the value from the inside out, because Qt's JSON containers are copies and a change has
// to be stored back at each level. A matching object is still searched further down, and values
// nested past the depth limit come back unchanged.
QJsonValue applyReminderStatus(const QJsonValue &value, const QJsonValue &taskId, const QString &status, int depth) {
    if (depth > kMaxDataDepth)
        return value;
    if (value.isArray()) {
        QJsonArray list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            list.replace(i, applyReminderStatus(list.at(i), taskId, status, depth + 1));
        return list;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    if (object.value(u"taskId"_s) == taskId) {
        const bool active = status == u"ACTIVE"_s;
        object.insert(u"on"_s, active);
        // toggleStatus holds what the next press would ask for: a reminder set to ACTIVE gets on =
        // true and toggleStatus = PAUSED.
        object.insert(u"toggleStatus"_s, active ? u"PAUSED"_s : u"ACTIVE"_s);
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject() || it.value().isArray())
            it.value() = applyReminderStatus(it.value(), taskId, status, depth + 1);
    }
    return object;
}

} // namespace

bool mergeCardState(CardStateEntry &entry, const QJsonValue &card, CardMergeStamp stamp, qint64 nowWallMs,
                    CardMergeKind kind) {
    const qint64 appliedSeq = entry.applied ? entry.applied->seq : 0;
    if (stamp.seq <= appliedSeq || stamp.seq <= entry.barrierSeq)
        return false;
    const auto read = readAttachedCard(card);
    if (!read)
        return false;
    if (read->kind == AttachedCardKind::Deferred) {
        // A deferred card carries no content, so it must not replace an applied one. On a new
        // entry it leaves fetchedInv at -1 below inv 0, so the entry stays stale until it is read.
        if (entry.applied)
            return false;
        if (!read->deps.isEmpty())
            entry.deps = read->deps;
        return true;
    }
    entry.applied = AppliedCard{stamp.seq, *read};
    if (kind == CardMergeKind::Action)
        entry.barrierSeq = stamp.seq;
    // Uses the counter from the start of the request. If inv was 3 then and rose to 4 during the
    // wait, fetchedInv becomes 3 and the card is still stale.
    entry.fetchedInv = qMax(entry.fetchedInv, stamp.invAtStart);
    if (read->kind == AttachedCardKind::Full)
        entry.deps = read->deps;
    entry.lastValidatedAt = nowWallMs;
    entry.validUntil = read->validUntilMs;
    // expiredFor is kept, so a card that returns with the same validUntil does not expire a second
    // time.
    entry.expiredSeq.reset();
    entry.readError = false;
    return true;
}

QJsonObject applyOptimisticAction(QJsonObject card, const OptimisticCardAction &pending) {
    const auto type = cardActionType(pending.action.value(u"type"_s).toString());
    const QJsonObject args = pending.action.value(u"args"_s).toObject();
    QJsonObject data = card.value(u"data"_s).toObject();
    // An unknown type falls back to one that reaches the default branch, which returns the card
    // untouched.
    switch (type.value_or(CardActionType::MomentOpen)) {
    case CardActionType::AppUpdate:
        data = applyAppUpdate(data, args);
        break;
    case CardActionType::FireAck: {
        data.insert(u"acknowledged"_s, true);
        data.insert(u"octoState"_s, u"done"_s);
        // CardSync::act checks canAck on the displayed card, so this also stops a second
        // acknowledgement while the first is pending.
        data.insert(u"canAck"_s, false);
        data.insert(u"hint"_s, data.value(u"ackHint"_s).toString());
        if (!pending.headline.isEmpty())
            data.insert(u"headline"_s, pending.headline);
        QJsonObject cardTemplate = card.value(u"template"_s).toObject();
        QJsonObject shell = cardTemplate.value(u"shell"_s).toObject();
        if (!shell.isEmpty()) {
            const bool message = shell.value(u"style"_s) == QJsonValue(u"message"_s);
            if (message)
                data.insert(u"folded"_s, true);
            shell.insert(u"collapsedByDefault"_s, message);
            cardTemplate.insert(u"shell"_s, shell);
            card.insert(u"template"_s, cardTemplate);
        }
        break;
    }
    case CardActionType::ReminderSetStatus:
        data = applyReminderStatus(data, args.value(u"taskId"_s), args.value(u"status"_s).toString(), 0).toObject();
        break;
    default:
        return card;
    }
    card.insert(u"data"_s, data);
    return card;
}

std::optional<QJsonObject> displayedCard(const CardStateEntry &entry) {
    if (!entry.applied)
        return std::nullopt;
    QJsonObject card = entry.applied->card.json;
    if (entry.applied->card.kind != AttachedCardKind::Full)
        return card;
    // Later actions see the result of earlier ones, so list order matters when two touch the same
    // field.
    for (const OptimisticCardAction &pending : entry.optimistic)
        card = applyOptimisticAction(std::move(card), pending);
    return card;
}

} // namespace plix
