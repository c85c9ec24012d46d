/*
 * Builds the sticker catalogs as JSON and edits the users' own lists in custom_memes. Default
 * stickers have no rows there: their ids follow from their place in stickerFileNames(). A custom
 * sticker is a row with a name, and its address is made from that name in the same way. The list
 * order is the position column, highest first, so cloning and moving to the front both take the
 * user's highest position plus one.
 */
#include "devserver/meme_store.h"

#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/sticker_files.h"

#include <QtSql/QSqlQuery>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr qint64 kFirstDefaultId = 1001;

QJsonObject item(const QString &origin, qint64 id, const QString &name, bool custom) {
    QJsonObject out{{u"id"_s, QString::number(id)},
                    {u"filename"_s, name + u".gif"_s},
                    {u"url"_s, origin + u"/static/stickers/"_s + name + u".gif"_s},
                    {u"mediaKind"_s, u"STATIC_IMAGE"_s},
                    {u"mediaType"_s, u"image/gif"_s},
                    {u"cacheKey"_s, u"sticker/"_s + name}};
    if (custom)
        out.insert(u"source"_s, u"CUSTOM"_s);
    return out;
}

// The name of a default sticker by its id, or empty.
QString defaultName(qint64 id) {
    // Id 1001 gives index 0 and 1003 gives index 2. Ids outside the list give an empty name, which
    // clone() takes as the sign to look among the custom stickers.
    const QStringList names = stickerFileNames();
    const qint64 at = id - kFirstDefaultId;
    return at >= 0 && at < names.size() ? names.at(at) : QString();
}

} // namespace

QJsonArray MemeStore::defaultCatalog(const QString &origin) const {
    QJsonArray memes;
    const QStringList names = stickerFileNames();
    // defaultName() reverses this numbering, so both must use the same order of names. A name
    // inserted in the middle shifts the ids of those after it.
    for (qsizetype i = 0; i < names.size(); ++i)
        memes.append(item(origin, kFirstDefaultId + i, names.at(i), false));
    // names.first() needs at least one sticker name.
    return {QJsonObject{{u"id"_s, 2},
                        {u"name"_s, u"Tide pool"_s},
                        {u"iconUrl"_s, origin + u"/static/stickers/"_s + names.first() + u".gif"_s},
                        {u"custom"_s, false},
                        {u"memes"_s, memes}}};
}

QJsonArray MemeStore::fullCatalog(const QString &origin, const QString &userNo) {
    QJsonArray out = defaultCatalog(origin);
    out.append(QJsonObject{{u"id"_s, kCustomGroupId},
                           {u"name"_s, u"Custom"_s},
                           {u"iconUrl"_s, u""_s},
                           {u"custom"_s, true},
                           {u"memes"_s, customItems(origin, userNo)}});
    return out;
}

QJsonArray MemeStore::customItems(const QString &origin, const QString &userNo) {
    QJsonArray out;
    auto query = db_.exec(u"SELECT meme_id, name FROM custom_memes WHERE user_no = ? ORDER BY position DESC"_s, {userNo});
    while (query.next())
        out.append(item(origin, query.value(0).toLongLong(), query.value(1).toString(), true));
    return out;
}

// Hands the id back so that callers can use it as a query argument: arguments are evaluated first,
// so the 404 is thrown before their statement runs.
qint64 MemeStore::requireOwn(const QString &userNo, qint64 memeId) {
    if (!db_.scalar(u"SELECT 1 FROM custom_memes WHERE user_no = ? AND meme_id = ?"_s, {userNo, memeId}).isValid())
        throw ApiError::notFound(u"No such sticker."_s);
    return memeId;
}

void MemeStore::remove(const QString &userNo, qint64 memeId) {
    db_.exec(u"DELETE FROM custom_memes WHERE user_no = ? AND meme_id = ?"_s, {userNo, requireOwn(userNo, memeId)});
}

void MemeStore::moveToFront(const QString &userNo, qint64 memeId) {
    // With positions 1, 2 and 3, moving the first sticker gives it 4. The gap at 1 does not
    // matter, as only the order is read.
    db_.exec(u"UPDATE custom_memes SET position = (SELECT COALESCE(MAX(position), 0) + 1 FROM custom_memes"
             " WHERE user_no = ?) WHERE user_no = ? AND meme_id = ?"_s,
             {userNo, userNo, requireOwn(userNo, memeId)});
}

QJsonObject MemeStore::clone(const QString &origin, const QString &userNo, qint64 sourceMemeId) {
    QString name = defaultName(sourceMemeId);
    // Custom ids are looked up without the user, since the source may be in someone else's list.
    if (name.isEmpty())
        name = db_.scalar(u"SELECT name FROM custom_memes WHERE meme_id = ?"_s, {sourceMemeId}).toString();
    if (name.isEmpty())
        throw ApiError::notFound(u"No such sticker."_s);
    Transaction tx(db_);
    // With a limit of 30, the clone that finds 29 rows still goes in and the one that finds 30 is
    // refused.
    if (db_.scalar(u"SELECT COUNT(*) FROM custom_memes WHERE user_no = ?"_s, {userNo}).toInt() >= limit_)
        throw ApiError(409, kLimitCode, u"Your custom stickers are full."_s);
    const qint64 id = db_.nextValue(u"custom_meme"_s, 20001);
    // COALESCE gives the first sticker of an empty list position 1, where MAX alone would be null.
    db_.exec(u"INSERT INTO custom_memes (meme_id, user_no, name, position) VALUES (?, ?, ?,"
             " (SELECT COALESCE(MAX(position), 0) + 1 FROM custom_memes WHERE user_no = ?))"_s,
             {id, userNo, name, userNo});
    tx.commit();
    return item(origin, id, name, true);
}

} // namespace plix::devserver
