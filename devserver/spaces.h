#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix::devserver {

class Database;

// Island cards as the signed-in user sees them: seats, the group
// conversation and the user's private AI conversation with unread counts and
// previews, the agent, and what the island allows.
class Spaces {
public:
    explicit Spaces(Database &db) : db_(db) {}

    struct ListOptions {
        bool includeArchived = false;
        bool includeHiddenDirectAi = false;
    };
    // The JSON text of the list of cards.
    QByteArray cardsFor(const QString &userNo, const ListOptions &options);

    // What the island allows, for tests: each field present in `change`
    // replaces the stored one (`capabilities` and `reachable` may be null for
    // none); `capabilitiesVersion` defaults to one above the stored version.
    // Returns {capabilities, capabilitiesVersion, remote, reachable}. Throws
    // ApiError 400.
    QJsonObject setCapabilities(const QString &spaceNo, const QJsonObject &change);

private:
    Database &db_;
};

} // namespace plix::devserver
