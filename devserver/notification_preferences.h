#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix::devserver {

class Database;

// The account's notification preferences: which kinds of alert it wants.
class NotificationPreferences {
public:
    explicit NotificationPreferences(Database &db) : db_(db) {}

    // {imMessageEnabled, friendEnabled, desktopMutePhoneEnabled, dockEnabled, dockTabVisible}
    QJsonObject get(const QString &userNo);
    // Each known key present replaces the stored value; any other key, or a
    // value that is not a boolean, is refused with ApiError 400.
    QJsonObject update(const QString &userNo, const QJsonObject &change);

private:
    Database &db_;
};

} // namespace plix::devserver
