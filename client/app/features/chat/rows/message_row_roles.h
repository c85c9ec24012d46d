#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/qnamespace.h>

namespace plix::app {

// The roles of a chat message row. Every list model MessageRow.qml draws
// (the timeline, the companion chat) has exactly these: their names are the
// row's required properties.
struct MessageRowRoles {
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        ClientMessageIdRole,
        KindRole,
        TextRole,
        SenderNameRole,
        SenderAvatarRole,
        SenderRoleRole,
        MineRole,
        ShowSenderRole,
        TimeTextRole,
        SentAtRole,
        MediaRole,
        CardRole,
        ReactionsRole,
        QuoteRole,
        SendStateRole,
        UploadProgressRole,
        RetryableRole,
        HighlightedRole,
        EditedRole,
    };
    static const QHash<int, QByteArray> &messageRowRoleNames();
};

} // namespace plix::app
