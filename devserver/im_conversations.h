#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;
class Messages;

// What a member does with a conversation besides posting: message pages,
// batch-pull, participants, read marks, notification settings, hiding the
// private AI chat, message search, and the sending endpoints of devices.
class ImConversations {
public:
    static constexpr int kDefaultPageSize = 50;
    static constexpr int kMaxPageSize = 100;
    static constexpr int kMaxBatchItems = 100;
    static constexpr int kAccessRevokedCode = 43101;

    ImConversations(Database &db, Messages &messages, Clock &clock) : db_(db), messages_(messages), clock_(clock) {}

    // The caller's participant id. Throws ApiError 403 when the user is not a
    // member (an unknown conversation looks the same).
    QString requireMember(const QString &conversationId, const QString &userNo);

    struct PageQuery {
        std::optional<qint64> afterSeq;
        std::optional<qint64> beforeSeq;
        int limit = kDefaultPageSize;
    };
    // {items (ascending), hasMore, nextCursor?}. With afterSeq the page is the
    // oldest messages after it and hasMore says newer ones remain; otherwise it
    // is the newest (before beforeSeq) and hasMore says older ones remain, with
    // nextCursor the lowest sequence of the page.
    QJsonObject page(const QString &conversationId, const PageQuery &query);
    // {items, hasMoreBefore, hasMoreAfter}: up to `limit` messages each side
    // of aroundSeq and the message there.
    QJsonObject around(const QString &conversationId, qint64 aroundSeq, int limit);
    // {items: [{messageId, image}]}: the managed images of these messages.
    QJsonObject media(const QString &conversationId, const QStringList &messageIds);
    // {results: [...]}, one per item, FORBIDDEN for a conversation the user is
    // not in. Throws ApiError 400 for a malformed request.
    QJsonObject batchPull(const QString &userNo, const QJsonObject &request);
    // Newest first; hasMore and nextCursor as for an older page.
    QJsonObject search(const QString &conversationId, const QString &keyword, std::optional<qint64> beforeSeq,
                       int limit);
    QJsonObject participants(const QString &conversationId, const QString &myParticipantId);

    // Raises the read mark (never lowers it, never past the last message).
    // Returns the new mark, or nullopt when it did not move.
    std::optional<qint64> markRead(const QString &conversationId, const QString &participantId, qint64 readSeq);

    // {conversationId, notificationSettings}.
    QJsonObject notificationSettings(const QString &conversationId, const QString &participantId);
    // Throws ApiError 400 for a level other than ALL or NONE and 409 (with the
    // current settings as data) when expectedVersion is not the current one.
    // Returns the new settings and whether they changed.
    std::pair<QJsonObject, bool> updateNotificationSettings(const QString &conversationId,
                                                            const QString &participantId, const QString &level,
                                                            qint64 expectedVersion);

    // Only the private AI chat can be hidden. Returns whether it changed;
    // throws ApiError 400 for another kind of conversation.
    bool setHidden(const QString &conversationId, const QString &participantId, bool hidden);

    // {endpointId, status, serverTime}: one endpoint per (user, install id).
    // Throws ApiError 400 for a malformed registration.
    QJsonObject upsertEndpoint(const QString &userNo, const QJsonObject &registration);

private:
    QJsonArray records(const QString &sql, const QVariantList &binds);
    bool anyMessage(const QString &conversationId, const QString &condition, qint64 seq);

    Database &db_;
    Messages &messages_;
    Clock &clock_;
};

} // namespace plix::devserver
