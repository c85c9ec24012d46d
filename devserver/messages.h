#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// Conversation messages: sequencing, the wire record, and the realtime
// event that announces a new one.
class Messages {
public:
    static constexpr int kMaxTextCodePoints = 4000;

    Messages(Database &db, Clock &clock) : db_(db), clock_(clock) {}

    struct Posted {
        QJsonObject record;
        QStringList recipients; // user numbers of every user participant
        bool duplicate = false; // the client message id was already accepted
    };
    // Stores a text message as the next in its conversation, inside its own
    // transaction. `atMs` 0 means now.
    // Throws ApiError 400 for an empty or oversized text.
    Posted postText(const QString &conversationId, const QString &senderParticipantId, const QString &text,
                    const QString &clientMessageId = {}, qint64 atMs = 0);

    struct NewMessage {
        QString conversationId;
        QString senderParticipantId; // empty: the service itself
        QString messageType;
        QJsonObject payload;
        QString preview;
        QString clientMessageId; // empty: none
        QString quotedMessageId; // empty: none
        qint64 atMs = 0;         // 0: now
        QString displayStatus = QStringLiteral("NORMAL");
    };
    // Stores any message, once per client message id in its conversation: a
    // repeated id answers the stored record with `deduplicated` true.
    Posted post(const NewMessage &message);

    // A message of any type, stored as given (the demo data and the tests;
    // its client message id and quote are not used). Returns the new sequence.
    qint64 insert(const NewMessage &message);

    // Many texts at once, in order, as the demo data writes them (a few
    // statements per hundred messages). Returns their sequences.
    struct SeedText {
        QString senderParticipantId;
        QString text;
        qint64 atMs = 0;
    };
    QList<qint64> insertTexts(const QString &conversationId, const QList<SeedText> &texts);

    // Changes of a stored message; each returns the record after it, empty
    // when there is no such message.
    QJsonObject editText(const QString &messageId, const QString &text);
    QJsonObject recall(const QString &messageId);
    QJsonObject setReactions(const QString &messageId, const QJsonArray &reactions);
    // A pending managed image becomes ready at the next revision.
    QJsonObject makeImageReady(const QString &messageId, const QString &url);

    // The user leaves the conversation's island: no longer a member, and
    // further reads are refused as a lost access.
    void revoke(const QString &conversationId, const QString &userNo);
    bool wasRevoked(const QString &conversationId, const QString &userNo);

    bool conversationExists(const QString &conversationId);
    // The user's participant id in the conversation, or empty.
    QString participantOfUser(const QString &conversationId, const QString &userNo);
    bool participantExists(const QString &conversationId, const QString &participantId);
    QStringList userMembers(const QString &conversationId);
    QJsonObject record(const QString &messageId);
    // What a message shows of one it quotes, as that one is now.
    QJsonObject quotedView(const QString &messageId);

    // The data of an "im.outbox" realtime event for a message record.
    QJsonObject outboxEvent(const QString &eventType, const QJsonObject &record);
    // The same for any change of a conversation, with its own payload.
    QJsonObject conversationEvent(const QString &eventType, const QString &conversationId,
                                  const QJsonObject &payload);

    static QString isoTime(qint64 ms);

    // Told of every message posted now (not back-dated, as seeded history
    // is) once its transaction committed; the scripted agent listens.
    void onPosted(std::function<void(const Posted &)> listener) { listeners_.push_back(std::move(listener)); }

    // Where this service answers; records carry its own files ("/static/...")
    // as addresses there.
    // Set once before the service listens; read workers copy it then.
    void setServiceOrigin(const QString &origin) { serviceOrigin_ = origin; }
    const QString &serviceOrigin() const { return serviceOrigin_; }

private:
    Database &db_;
    Clock &clock_;
    QString serviceOrigin_;
    std::vector<std::function<void(const Posted &)>> listeners_;
};

} // namespace plix::devserver
