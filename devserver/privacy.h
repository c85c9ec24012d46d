#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix::devserver {

class Database;

struct PrivateModeRecord {
    bool socialHidden = false;
    bool oysterDisabled = false;
    bool numberSearchDisabled = false;
    bool hideMessageDetails = false;
    qint64 version = 0;
};

struct PrivateModeChange {
    qint64 expectedVersion = 0;
    std::optional<bool> socialHidden;
    std::optional<bool> oysterDisabled;
    std::optional<bool> numberSearchDisabled;
    std::optional<bool> hideMessageDetails;
};

// Each account's private-mode protections, changed only on top of the
// version the caller last saw.
class PrivacyStore {
public:
    explicit PrivacyStore(Database &db) : db_(db) {}

    PrivateModeRecord get(const QString &userNo);
    // The new record, or nullopt when `expectedVersion` is not the current one.
    std::optional<PrivateModeRecord> update(const QString &userNo, const PrivateModeChange &change);
    // Whether the user holds a seat on the island.
    bool isMember(const QString &userNo, const QString &spaceNo);
    // True when a member of the island left the oyster game.
    bool islandProtected(const QString &spaceNo);
    QStringList spacesOf(const QString &userNo);
    QStringList membersOf(const QString &spaceNo);

    static QJsonObject settingsJson(const QString &userNo, const PrivateModeRecord &record);

private:
    Database &db_;
};

} // namespace plix::devserver
