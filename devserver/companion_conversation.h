#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// Each user's conversation with the AI companion: text messages by sequence
// and the user's three watermarks (acknowledged, read, cleared), which only
// grow. Made on first use with a greeting from the companion.
class CompanionConversation {
public:
    static inline const QString kAgentParticipant = QStringLiteral("big-octopus-agent");
    static constexpr int kMaxPage = 100;

    CompanionConversation(Database &db, Clock &clock) : db_(db), clock_(clock) {}

    QString ensure(const QString &userNo);
    static QString ownerOf(const QString &userNo) { return QStringLiteral("bo-owner-") + userNo; }

    QJsonObject summary(const QString &userNo);
    struct PageQuery {
        std::optional<qint64> afterSeq;
        std::optional<qint64> beforeSeq;
        int limit = 50;
    };
    QJsonObject page(const QString &userNo, const PageQuery &query);
    struct Posted {
        QJsonObject message;
        bool duplicate = false;
    };
    // Throws ApiError 400 for an empty or oversized text.
    Posted post(const QString &userNo, const QString &senderParticipantId, const QString &text,
                const QString &clientMessageId, bool notificationEligible);
    QJsonObject ack(const QString &userNo, qint64 seq);
    QJsonObject read(const QString &userNo, qint64 seq);
    QJsonObject clear(const QString &userNo);
    QJsonObject notificationSettings(const QString &userNo);
    // Throws ApiError 409 for a stale version.
    QJsonObject updateNotificationSettings(const QString &userNo, const QString &level, qint64 expectedVersion);

private:
    struct Marks {
        QString conversationId;
        qint64 lastSeq = 0, acked = 0, read = 0, cleared = 0;
        QString level;
        qint64 version = 1;
    };
    Marks marks(const QString &userNo);
    QJsonObject message(const QString &messageId);

    Database &db_;
    Clock &clock_;
};

} // namespace plix::devserver
