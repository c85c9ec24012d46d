#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace plix::devserver {

class Database;

// The default sticker catalog (drawn by sticker_files) and each user's own
// list, newest first, up to a limit the tests can lower.
class MemeStore {
public:
    static constexpr int kLimitCode = 40931;
    static constexpr qint64 kCustomGroupId = 9000;

    explicit MemeStore(Database &db) : db_(db) {}

    // Addresses are made from the origin the caller used.
    QJsonArray defaultCatalog(const QString &origin) const;
    QJsonArray fullCatalog(const QString &origin, const QString &userNo);
    // Throws ApiError 404 for a sticker not the user's.
    void remove(const QString &userNo, qint64 memeId);
    void moveToFront(const QString &userNo, qint64 memeId);
    // Throws 404 for an unknown source, 409 with kLimitCode when full.
    QJsonObject clone(const QString &origin, const QString &userNo, qint64 sourceMemeId);

    void setLimit(int limit) { limit_ = limit; }

private:
    QJsonArray customItems(const QString &origin, const QString &userNo);
    qint64 requireOwn(const QString &userNo, qint64 memeId);

    Database &db_;
    int limit_ = 30;
};

} // namespace plix::devserver
