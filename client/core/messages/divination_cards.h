#pragma once

// Fortune slips and tarot cards out of a random-draw card.

#include "core/messages/card_message.h"

#include <QtCore/QMap>

namespace plix {

struct QianEntry {
    qint64 number = 0;
    std::optional<QString> heading, level, story;
    QString poem;
    QMap<QString, QString> sections;
    std::optional<QJsonObject> source;
    bool operator==(const QianEntry &) const = default;
};

struct TarotEntry {
    std::optional<QString> position, id;
    QString name;
    std::optional<QString> orientation, description, upright, reversed, meaning;
    QStringList keywords;
    QJsonValue sourceRefs;
    bool operator==(const TarotEntry &) const = default;
};

std::optional<QianEntry> parseQianEntry(const QJsonValue &value);
std::optional<TarotEntry> parseTarotEntry(const QJsonValue &value);

// The slip of a "qian" draw (its first result).
std::optional<QianEntry> qianFromDrawCard(const MetaphysicsDrawCard &draw);
// The cards of a "tarot" draw; nothing when no result is a valid card.
std::optional<QList<TarotEntry>> tarotFromDrawCard(const MetaphysicsDrawCard &draw);

// The poem's lines: split at line breaks and ideographic full stops, trimmed,
// empty lines dropped.
QStringList qianPoemLines(const QString &poem);
// True when the orientation holds U+9006 or "reversed" in any case.
bool tarotIsReversed(const QString &orientation);

} // namespace plix
