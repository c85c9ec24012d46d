/*
 * Keeps message reactions in the database and describes the fixed set of reaction types. The table
 * kTypes is the one source for the catalog, for the check of a requested type and for the emoji
 * put into answers. change() edits a row and raises the message's version in one transaction, so a
 * reader never sees one without the other. The static readers take the database as an argument, so
 * they can run on a connection other than the store's own.
 */
#include "devserver/reaction_store.h"

#include "core/time/clock.h"
#include "devserver/database.h"

#include <QtSql/QSqlQuery>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// One catalog entry. The id is what clients send and what the rows hold, so changing one would cut
// existing rows off from their entry; emoji and label are only for display.
struct Type {
    const char16_t *id;
    const char16_t *emoji;
    const char16_t *label;
};

// Symbols of the Basic Multilingual Plane, which common system fonts draw
// without a colour emoji font.
constexpr Type kTypes[] = {
    {u"heart", u"\u2764", u"heart"},     {u"star", u"\u2605", u"star"},   {u"sun", u"\u2600", u"sunny"},
    {u"smile", u"\u263A", u"relaxed"},   {u"note", u"\u266A", u"notes"},  {u"peace", u"\u270C", u"v"},
    {u"flower", u"\u273F", u"blossom"},  {u"coffee", u"\u2615", u"coffee"}, {u"snow", u"\u2744", u"snowflake"},
    {u"umbrella", u"\u2602", u"umbrella"},
};

// Looks for an exact, case-sensitive id and returns null for an unknown one. The pointer leads
// into the static table, so it stays valid.
const Type *find(const QString &id) {
    for (const auto &type : kTypes) {
        if (id == QStringView(type.id))
            return &type;
    }
    return nullptr;
}

} // namespace

QJsonObject ReactionStore::catalog() {
    QJsonArray types;
    for (const auto &type : kTypes) {
        types.append(QJsonObject{{u"id"_s, QString::fromUtf16(type.id)},
                                 {u"renderType"_s, u"unicode"_s},
                                 {u"label"_s, QString::fromUtf16(type.label)},
                                 {u"description"_s, QString::fromUtf16(type.label)},
                                 {u"emoji"_s, QString::fromUtf16(type.emoji)}});
    }
    return {{u"enabled"_s, true}, {u"types"_s, types}};
}

bool ReactionStore::knownType(const QString &reactionTypeId) {
    return find(reactionTypeId) != nullptr;
}

// Adds or removes one participant's reaction of one type. Repeating a call is harmless: a
// duplicate insert is ignored, and a delete without a match touches no row.
bool ReactionStore::change(const QString &messageId, const QString &participantId, const QString &reactionTypeId,
                           bool add) {
    Transaction tx(db_);
    if (add) {
        db_.exec(u"INSERT OR IGNORE INTO message_reactions (message_id, participant_id, reaction_type_id, created_at)"
                 " VALUES (?, ?, ?, ?)"_s,
                 {messageId, participantId, reactionTypeId, clock_.wallMs()});
    } else {
        db_.exec(u"DELETE FROM message_reactions WHERE message_id = ? AND participant_id = ? AND reaction_type_id = ?"_s,
                 {messageId, participantId, reactionTypeId});
    }
    // changes() reports on the latest insert, update or delete, so it must be asked before the
    // version statement runs. With 0 rows the function leaves without a commit and the version
    // stays.
    if (!db_.scalar(u"SELECT changes()"_s).toInt())
        return false;
    // The first real change stores version 1 and later ones add 1: add, the same add again, then
    // remove ends at 2, not 3.
    db_.exec(u"INSERT INTO message_reaction_versions (message_id, version) VALUES (?, 1)"
             " ON CONFLICT(message_id) DO UPDATE SET version = version + 1"_s,
             {messageId});
    tx.commit();
    return true;
}

qint64 ReactionStore::version(Database &db, const QString &messageId) {
    return db.scalar(u"SELECT version FROM message_reaction_versions WHERE message_id = ?"_s, {messageId}).toLongLong();
}

// Groups the rows by type, in the order in which each type first appears. Rows heart/A, star/B,
// heart/C give heart with count 2 (A, C), then star with count 1 (B). The left join keeps a
// reaction whose participant has no row; its displayName is then empty.
QJsonArray ReactionStore::reactions(Database &db, const QString &messageId) {
    auto query = db.exec(u"SELECT r.reaction_type_id, r.participant_id, p.display_name FROM message_reactions r"
                         " LEFT JOIN participants p ON p.participant_id = r.participant_id"
                         " WHERE r.message_id = ? ORDER BY r.rowid"_s,
                         {messageId});
    // The hash has no stable order, so this list remembers which type came first.
    QList<QString> order;
    QHash<QString, QJsonArray> participants;
    while (query.next()) {
        const QString type = query.value(0).toString();
        if (!participants.contains(type))
            order.append(type);
        participants[type].append(QJsonObject{{u"participantId"_s, query.value(1).toString()},
                                              {u"displayName"_s, query.value(2).toString()}});
    }
    QJsonArray out;
    for (const QString &type : order) {
        QJsonObject reaction{{u"reactionTypeId"_s, type},
                             {u"count"_s, participants[type].size()},
                             {u"participants"_s, participants[type]}};
        // A stored type that the catalog doesn't know is still listed and counted, only without an
        // emoji.
        if (const Type *known = find(type))
            reaction.insert(u"emoji"_s, QString::fromUtf16(known->emoji));
        out.append(reaction);
    }
    return out;
}

} // namespace plix::devserver
