#pragma once

#include "core/uploads/message_media.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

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
    // The file that was uploaded: kept with the send, so that a reference
    // the service refuses is uploaded again.
    std::optional<PreparedAttachment> prepared;
};

} // namespace plix
