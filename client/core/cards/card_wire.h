#pragma once

// The `attachedCard` of a message's display payload as it travels: full,
// deferred (data null, with or without the template) or hidden.

#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

inline constexpr QStringView kAttachedCardSchema = u"plix.card.v2";

enum class AttachedCardKind { Full, Deferred, Hidden };

struct AttachedCard {
    AttachedCardKind kind = AttachedCardKind::Hidden;
    QJsonObject json;
    QStringList deps;
    // Epoch ms; nullopt for none (and for hidden or deferred cards).
    std::optional<qint64> validUntilMs;
};

// Nullopt when the value fits none of the three forms.
std::optional<AttachedCard> readAttachedCard(const QJsonValue &value);
bool isFullAttachedCard(const QJsonObject &card);

// An ISO 8601 time with a "Z" or numeric offset; nullopt otherwise.
std::optional<qint64> parseCardTimestamp(const QString &text);

} // namespace plix
