#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

namespace plix {

// The persisted owners of conversations (conversation id to island number) as
// one JSON object. Written by hand: building a QJsonObject of a few thousand
// keys costs more than the rest of a list load.
QString ownershipJson(const QHash<QString, QString> &ownership);
// Entries whose value is not a string are dropped; text that is not an
// object gives an empty map.
QHash<QString, QString> readOwnershipJson(const QString &text);

} // namespace plix
