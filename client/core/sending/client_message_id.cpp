#include "core/sending/client_message_id.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QUuid>

namespace plix {

QString newClientMessageId() {
    // QUuid::createUuid would do, but says nothing of its random source.
    quint8 bytes[16];
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes), sizeof(bytes) / sizeof(quint32));
    bytes[6] = quint8((bytes[6] & 0x0f) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(QByteArrayView(bytes, sizeof(bytes))).toString(QUuid::WithoutBraces).toLower();
}

} // namespace plix
