/*
 * Sorts an attached card into hidden, deferred or full and answers nullopt for whatever fits none
 * of them. readAttachedCard tests the forms in that order and keeps the original JSON beside the
 * extracted deps and expiry. A deferred card that carries more than its layout must meet the same
 * field checks as a full one, through hasFullFields.
 */
#include "core/cards/card_wire.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// An empty list passes, a missing one does not.
bool isDepsList(const QJsonValue &value) {
    if (!value.isArray())
        return false;
    for (const QJsonValue &dep : value.toArray()) {
        if (!dep.isString())
            return false;
    }
    return true;
}

bool isLayout(const QJsonValue &value) {
    if (value.isUndefined())
        return true;
    if (!value.isObject())
        return false;
    const QJsonObject layout = value.toObject();
    const QJsonValue noteRow = layout.value(u"noteRow"_s);
    // The size test refuses unknown keys: an empty object passes, noteRow alone passes as 1 <= 1,
    // and noteRow plus another key fails as 2 > 1.
    return (noteRow.isUndefined() || noteRow.isBool()) && layout.size() <= (noteRow.isUndefined() ? 0 : 1);
}

// Every full field present and well formed, whatever `data` holds.
bool hasFullFields(const QJsonObject &card) {
    const QJsonValue renderer = card.value(u"renderer"_s);
    // The field must be present: an explicit null means no expiry, while a missing one is
    // undefined and fails the check below.
    const QJsonValue validUntil = card.value(u"validUntil"_s);
    return card.value(u"schema"_s) == QJsonValue(kAttachedCardSchema.toString()) && renderer.isString() &&
           !renderer.toString().isEmpty() && card.value(u"template"_s).isObject() &&
           isDepsList(card.value(u"deps"_s)) &&
           (validUntil.isNull() || (validUntil.isString() && parseCardTimestamp(validUntil.toString())));
}

QStringList depsOf(const QJsonObject &card) {
    QStringList deps;
    for (const QJsonValue &dep : card.value(u"deps"_s).toArray())
        deps.append(dep.toString());
    return deps;
}

} // namespace

std::optional<qint64> parseCardTimestamp(const QString &text) {
    static const QRegularExpression pattern(
        u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?(Z|[+-]\\d{2}:\\d{2})$"_s);
    // The pattern insists on a "Z" or an offset, without which Qt would read the text as local
    // time. It checks digits, not ranges, so a month of 13 is left to isValid.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

bool isFullAttachedCard(const QJsonObject &card) {
    return hasFullFields(card) && card.value(u"data"_s).isObject();
}

std::optional<AttachedCard> readAttachedCard(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject card = value.toObject();
    if (card.value(u"hidden"_s) == QJsonValue(true)) {
        // The flag must stand alone; any further key makes the card unreadable.
        if (card.size() != 1)
            return std::nullopt;
        return AttachedCard{AttachedCardKind::Hidden, card, {}, std::nullopt};
    }
    const QJsonValue data = card.value(u"data"_s);
    // True for an explicit null only. Missing data is undefined, goes on to the full check and is
    // refused there.
    if (data.isNull()) {
        if (!isLayout(card.value(u"layout"_s)))
            return std::nullopt;
        // Alone means null data with at most a layout, and then there are no deps to read. Null
        // data plus just deps is not alone and fails for want of the other fields.
        const bool alone = card.size() == (card.contains(u"layout"_s) ? 2 : 1);
        if (!alone && !hasFullFields(card))
            return std::nullopt;
        return AttachedCard{AttachedCardKind::Deferred, card, alone ? QStringList() : depsOf(card), std::nullopt};
    }
    if (!isFullAttachedCard(card))
        return std::nullopt;
    std::optional<qint64> validUntil;
    if (card.value(u"validUntil"_s).isString())
        validUntil = parseCardTimestamp(card.value(u"validUntil"_s).toString());
    return AttachedCard{AttachedCardKind::Full, card, depsOf(card), validUntil};
}

} // namespace plix
