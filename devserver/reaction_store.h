#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// Reactions on messages: a fixed catalog of unicode types (a loopback service
// serves no images), one row per message, participant and type, and a
// version per message that grows with each change.
class ReactionStore {
public:
    ReactionStore(Database &db, Clock &clock) : db_(db), clock_(clock) {}

    static QJsonObject catalog();
    static bool knownType(const QString &reactionTypeId);

    // True when it changed anything; bumps the message's reactionVersion then.
    bool change(const QString &messageId, const QString &participantId, const QString &reactionTypeId, bool add);

    // {reactionVersion, reactions} as the message record carries them.
    static qint64 version(Database &db, const QString &messageId);
    static QJsonArray reactions(Database &db, const QString &messageId);

private:
    Database &db_;
    Clock &clock_;
};

} // namespace plix::devserver
