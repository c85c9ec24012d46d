/*
 * Gives the table from a chat row's role numbers to the property names QML binds; TimelineModel
 * returns it from roleNames().
 */
#include "app/features/chat/rows/message_row_roles.h"

namespace plix::app {

const QHash<int, QByteArray> &MessageRowRoles::messageRowRoleNames() {
    // Built once, on the first call, and shared by reference afterwards. A role added to the enum
    // needs an entry here as well, or QML cannot reach it by name.
    static const QHash<int, QByteArray> names = {
        {MessageIdRole, "messageId"},     {ClientMessageIdRole, "clientMessageId"},
        {KindRole, "kind"},               {TextRole, "text"},
        {SenderNameRole, "senderName"},   {SenderAvatarRole, "senderAvatar"},
        {SenderRoleRole, "senderRole"},   {MineRole, "mine"},
        {ShowSenderRole, "showSender"},   {TimeTextRole, "timeText"},
        {SentAtRole, "sentAt"},           {MediaRole, "media"},
        {CardRole, "card"},               {ReactionsRole, "reactions"},
        {QuoteRole, "quote"},             {SendStateRole, "sendState"},
        {UploadProgressRole, "uploadProgress"}, {RetryableRole, "retryable"},
        {HighlightedRole, "highlighted"}, {EditedRole, "edited"},
    };
    return names;
}

} // namespace plix::app
