#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <atomic>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// Each user's pinned island conversations with a revision that grows on
// every change, so that a change based on an old revision can be refused.
class IslandPins {
public:
    IslandPins(Database &db, Clock &clock) : db_(db), clock_(clock) {}

    // {revision, pinned: {conversationId: pinnedAtMs}}.
    QJsonObject snapshot(const QString &userNo);

    struct Change {
        QJsonObject snapshot; // after the change
        bool changed = false; // false: it already was in the wanted state
    };
    // Throws ApiError 409 (with the current snapshot as data) when
    // `expectedRevision` is not the current revision, and 404 when the user
    // may not pin the conversation.
    Change set(const QString &userNo, const QString &conversationId, bool pinned, qint64 expectedRevision);

    // A test switch: while off, the endpoints answer 404 as a service
    // without them does. Read workers look at it too.
    bool available() const { return available_; }
    void setAvailable(bool available) { available_ = available; }

private:
    qint64 revision(const QString &userNo);
    bool isPinned(const QString &userNo, const QString &conversationId);
    // An island conversation the user takes part in.
    bool mayPin(const QString &userNo, const QString &conversationId);

    Database &db_;
    Clock &clock_;
    std::atomic<bool> available_ = true;
};

} // namespace plix::devserver
