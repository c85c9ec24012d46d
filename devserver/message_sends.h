#pragma once

#include "devserver/messages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// What a member does to messages: sending (alone or in a batch, each stored
// once per client message id), unsending and deleting for oneself.
class MessageSends {
public:
    static constexpr int kMaxBatchItems = 100;
    static constexpr qint64 kRecallWindowMs = 120'000;
    static constexpr int kIslandUnsupported = 43101;
    static constexpr int kIslandTextTooLong = 43102;
    static constexpr int kRecallExpired = 43001;
    // How long the service takes to process an uploaded image before its
    // message shows it.
    static constexpr qint64 kImageProcessingMs = 300;

    MessageSends(Database &db, Messages &messages, Clock &clock) : db_(db), messages_(messages), clock_(clock) {}

    struct Sent {
        QJsonArray records;           // in request order
        QList<QJsonObject> announced; // the new ones (not repeats)
        QList<QStringList> recipients; // of each announced record
        // New images from storage, pending until processed: message id and
        // the address they get then.
        QList<std::pair<QString, QString>> processing;
    };
    // Checks every message first (the caller's participant and endpoint, the
    // shape, the quote, the island's capabilities and text limit), then
    // stores them all or none. Throws ApiError.
    Sent send(const QString &userNo, const QList<QJsonObject> &messages);

    struct Recalled {
        QJsonObject record;
        QStringList recipients;
    };
    // Only the sender, within 120 s of the service receiving it (43001 after).
    Recalled recall(const QString &userNo, const QString &messageId, const QString &operatorEndpointId);

    // The ids deleted for the user (unknown ones are left out).
    QStringList deleteForMe(const QString &userNo, const QJsonObject &request);

private:
    void requireEndpoint(const QString &userNo, const QString &endpointId);
    QString requireSender(const QString &conversationId, const QString &userNo);
    // nullopt: the island lists none, so everything is allowed.
    std::optional<QStringList> capabilities(const QString &conversationId);
    Messages::NewMessage check(const QString &userNo, const QJsonObject &message);

    Database &db_;
    Messages &messages_;
    Clock &clock_;
};

} // namespace plix::devserver
