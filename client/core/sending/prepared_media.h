#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix {

// Where the attachments side plugs into the send path: an image or video that
// is uploaded already, ready to go into a composed send.
struct PreparedMedia {
    enum class Kind { Image, Video };
    Kind kind = Kind::Image;
    // The uploaded reference as the payload carries it ({url, objectKey,
    // width, height, ...}).
    QJsonObject remote;
    // The picked file, so a just-sent item keeps showing it.
    QString localUri;
    // The client message id the upload was made under; empty: a new one.
    QString clientMessageId;
};

} // namespace plix
