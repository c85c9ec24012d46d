#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

namespace plix::schema {
class Object;
}

namespace plix {

// The fields of an island card the session relies on: a non-empty `spaceNo`,
// a `status`, and well-typed `capabilities`, `capabilitiesVersion`, `remote`,
// `reachable` and `archived` when present. Throws ValidationError.
struct SpaceCardFields {
    QString spaceNo;
    QString status;
    std::optional<QStringList> capabilities;
    std::optional<qint64> capabilitiesVersion;
    std::optional<bool> remote;
    std::optional<bool> reachable;
    std::optional<bool> archived;
};
SpaceCardFields readSpaceCardFields(schema::Object &card);

// The most islands the client keeps of one list, in the service's order: far
// more than anyone has, and what keeps a broken or hostile answer from
// costing gigabytes and seconds in every store that holds the list.
inline constexpr qsizetype kMaxKeptIslands = 5'000;

// `cards` with only its first kMaxKeptIslands elements when it is a longer
// array; anything else as it is, for the reader to judge.
QJsonValue keptIslandCards(const QJsonValue &cards);

// An island card of GET /api/spaces, kept as the service sent it once its
// fields (above) have been checked.
QJsonObject readSpaceCard(const QJsonValue &value);
// An array of cards (the first kMaxKeptIslands); one bad card fails the list.
QList<QJsonObject> readSpaceCards(const QJsonValue &value);

// The fresh card, except that a card whose capabilities are older than the
// known card's keeps the known `capabilities`, `capabilitiesVersion` and
// `reachable` (a fresh card without a version counts as version -1).
QJsonObject mergeIslandCapabilities(const QJsonObject &known, const QJsonObject &fresh);

// The fresh list in its order, each card merged with the known card of the
// same `spaceNo`.
QList<QJsonObject> mergeSpaceCards(const QList<QJsonObject> &known, const QList<QJsonObject> &fresh);

} // namespace plix
