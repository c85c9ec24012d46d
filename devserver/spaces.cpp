/*
 * Writes the JSON list of a user's islands and changes the capability settings of a single island.
 * The list starts with one card per island; the rows for seats and conversations are then sorted
 * into these cards through a hash of positions, and the cards are written out as text. The setter
 * checks the whole change before its one UPDATE, inside a transaction. The two meet in the
 * capabilities column: the setter stores compact JSON, which the list copies into its output
 * unparsed.
 */
#include "devserver/spaces.h"

#include "devserver/api_error.h"
#include "devserver/database.h"
#include "devserver/json_input.h"
#include "devserver/json_text.h"
#include "devserver/messages.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtSql/QSqlQuery>

#include <array>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// One person of an island as the list shows them.
struct Person {
    // The user's plix_no for a claimed seat, otherwise an id made from the island and seat
    // numbers.
    QString personNo;
    QString nickname;
    // Kept as QVariant so that a NULL column can be written as JSON null and not as an empty
    // string.
    QVariant avatarId;
    QVariant avatarFrame;
    bool claimed = false;
};

// Must equal the number of columns in the island query of cardsFor(). writeIsland() reads them by
// position, 0 to 12, so a column added or moved there has to be changed in all three places.
constexpr int kIslandColumns = 13;
using IslandRow = std::array<QVariant, kIslandColumns>;

struct Card {
    IslandRow island;
    // The listing user's own seat; all other seats, claimed or not, go to `partners`.
    std::optional<Person> me;
    std::vector<Person> partners;
    // Finished JSON text of the two conversations. Empty means there is none to show, and the
    // member is left out of the card.
    QByteArray group;
    QByteArray directAi;
};

void writeStringOrNull(JsonText &json, const QVariant &value) {
    if (value.isNull())
        json.null();
    else
        json.string(value.toString());
}

void writePerson(JsonText &json, const Person &person) {
    json.beginObject();
    json.key(u"personNo").string(person.personNo);
    json.key(u"nickname").string(person.nickname);
    json.key(u"avatarId");
    writeStringOrNull(json, person.avatarId);
    json.key(u"claimed").boolean(person.claimed);
    json.key(u"avatarFrame");
    writeStringOrNull(json, person.avatarFrame);
    json.endObject();
}

// The island query's columns, as members of the card object.
void writeIsland(JsonText &json, const IslandRow &space) {
    // Writes into an object that the caller has opened and will close. A NULL invite code, agent,
    // capability list or reachable flag leaves its member out altogether.
    json.key(u"spaceNo").string(space.at(0).toString());
    json.key(u"status").string(space.at(1).toString());
    json.key(u"createdAt").string(Messages::isoTime(space.at(3).toLongLong()));
    json.key(u"archived").boolean(space.at(4).toBool());
    json.key(u"capabilitiesVersion").number(space.at(10).toLongLong());
    json.key(u"remote").boolean(space.at(11).toBool());
    if (!space.at(2).isNull())
        json.key(u"inviteCode").string(space.at(2).toString());
    // The agent's name decides whether there is an agent at all. Once there is, a missing avatar
    // or reply mode is written as null, but a missing persona is left out.
    if (!space.at(5).isNull()) {
        json.key(u"agent").beginObject();
        json.key(u"name").string(space.at(5).toString());
        json.key(u"avatar");
        writeStringOrNull(json, space.at(6));
        json.key(u"replyMode");
        writeStringOrNull(json, space.at(7));
        if (!space.at(8).isNull())
            json.key(u"persona").string(space.at(8).toString());
        json.endObject();
    }
    // Stored as the compact text of a validated list.
    if (!space.at(9).isNull())
        json.key(u"capabilities").raw(space.at(9).toString().toUtf8());
    // Three states reach the client: true, false, and no member when the value is not set.
    if (!space.at(12).isNull())
        json.key(u"reachable").boolean(space.at(12).toBool());
}

// Columns 1 and 4-11 of the conversation query.
QByteArray conversationSummary(const QSqlQuery &row) {
    JsonText json;
    json.beginObject();
    json.key(u"conversationId").string(row.value(1).toString());
    json.key(u"title").string(row.value(4).toString());
    json.key(u"lastMessageSeq").number(row.value(5).toLongLong());
    json.key(u"notificationSettings").beginObject();
    json.key(u"level").string(row.value(6).toString());
    json.key(u"version").number(row.value(7).toLongLong());
    json.key(u"canUpdate").boolean(true);
    json.endObject();
    json.key(u"unreadCount").number(row.value(8).toLongLong());
    // Column 10 is the time of the last visible message. It is NULL when the conversation has
    // none, and then all three preview members are left out together.
    if (!row.value(10).isNull()) {
        json.key(u"lastMessagePreview").string(row.value(9).toString());
        json.key(u"lastMessageAt").string(Messages::isoTime(row.value(10).toLongLong()));
        json.key(u"lastMessageType").string(row.value(11).toString());
    }
    json.endObject();
    return json.take();
}

} // namespace

// Cards keep the order of the first query, newest island first and equal times by number, because
// the later queries only fill in cards that already exist.
QByteArray Spaces::cardsFor(const QString &userNo, const ListOptions &options) {
    // Four statements whatever the number of islands: the islands, their
    // seats, the user's conversations with their summaries, then the cards
    // written as JSON text in one pass (a tree of QJsonObjects cost most of
    // the time of a long list).
    auto spaces = db_.exec(u"SELECT s.space_no, s.status, s.invite_code, s.created_at, s.archived, s.agent_name,"
                           " s.agent_avatar, s.agent_reply_mode, s.agent_persona, s.capabilities,"
                           " s.capabilities_version, s.remote, s.reachable"
                           " FROM spaces s JOIN space_seats me ON me.space_no = s.space_no"
                           " WHERE me.user_no = ? AND (s.archived = 0 OR ?) ORDER BY s.created_at DESC, s.space_no"_s,
                           {userNo, options.includeArchived ? 1 : 0});
    std::vector<Card> cards;
    QHash<QString, qsizetype> indexOf;
    while (spaces.next()) {
        // Positions are stored, not pointers, because the vector moves its cards as it grows. The
        // size before push_back() is the position the new card will get.
        indexOf.insert(spaces.value(0).toString(), qsizetype(cards.size()));
        Card card;
        for (int i = 0; i < kIslandColumns; ++i)
            card.island[size_t(i)] = spaces.value(i);
        cards.push_back(std::move(card));
    }
    if (cards.empty())
        return "[]";

    // `me` finds the user's islands and `t` all seats in them. The LEFT JOIN keeps seats without a
    // user, and the sorting puts partners in seat order.
    auto seats = db_.exec(u"SELECT t.space_no, t.seat, t.user_no, t.avatar_id, t.avatar_frame, u.nickname, u.plix_no"
                          " FROM space_seats me JOIN space_seats t ON t.space_no = me.space_no"
                          " LEFT JOIN users u ON u.user_no = t.user_no"
                          " WHERE me.user_no = ? ORDER BY t.space_no, t.seat"_s,
                          {userNo});
    while (seats.next()) {
        const auto at = indexOf.constFind(seats.value(0).toString());
        if (at == indexOf.constEnd())
            continue; // an archived island left out
        const bool claimed = !seats.value(2).isNull();
        // An unclaimed seat 2 of island "S7" becomes "S7-seat-2" with an empty nickname, so every
        // person in the list has an id.
        Person person{claimed ? seats.value(6).toString()
                              : at.key() + u"-seat-"_s + QString::number(seats.value(1).toInt()),
                      seats.value(5).toString(), seats.value(3), seats.value(4), claimed};
        Card &card = cards[size_t(*at)];
        if (claimed && seats.value(2).toString() == userNo)
            card.me = std::move(person);
        else
            card.partners.push_back(std::move(person));
    }

    // With last_seq 12 and read_seq 9, messages 10 to 12 are candidates for the unread count, less
    // the user's own and those in other display states. The IS NULL test is needed because
    // comparing a NULL sender with <> is never true in SQL and would drop messages without a
    // sender. The LEFT JOIN keeps conversations that have no visible message.
    auto conversations = db_.exec(
        u"SELECT c.space_no, c.conversation_id, c.conversation_type, p.hidden, c.title, c.last_seq,"
        " p.notification_level, p.notification_version,"
        // Most conversations are read to their end: no count to make.
        " CASE WHEN c.last_seq > p.read_seq THEN (SELECT COUNT(*) FROM messages m"
        "   WHERE m.conversation_id = c.conversation_id AND m.conversation_seq > p.read_seq"
        "   AND (m.sender_participant_id IS NULL OR m.sender_participant_id <> p.participant_id)"
        "   AND m.display_status IN ('NORMAL', 'EDITED')) ELSE 0 END,"
        " last.display_text_preview, last.server_received_at, last.message_type"
        " FROM participants p JOIN conversations c ON c.conversation_id = p.conversation_id"
        // By rowid: one lookup fewer than by message_id.
        " LEFT JOIN messages last ON last.rowid = (SELECT m.rowid FROM messages m"
        "   WHERE m.conversation_id = c.conversation_id AND m.display_status IN ('NORMAL', 'EDITED')"
        "   ORDER BY m.conversation_seq DESC LIMIT 1)"
        " WHERE p.user_no = ? AND c.space_no IS NOT NULL"_s,
        {userNo});
    while (conversations.next()) {
        const auto at = indexOf.constFind(conversations.value(0).toString());
        if (at == indexOf.constEnd())
            continue;
        const QString type = conversations.value(2).toString();
        const bool hidden = conversations.value(3).toBool();
        // The hidden flag matters only for DIRECT_AI: a group is shown even when hidden.
        // Conversations of other types do not appear on a card.
        if (type == u"GROUP"_s)
            cards[size_t(*at)].group = conversationSummary(conversations);
        else if (type == u"DIRECT_AI"_s && (!hidden || options.includeHiddenDirectAi))
            cards[size_t(*at)].directAi = conversationSummary(conversations);
    }

    JsonText json;
    json.reserve(qsizetype(cards.size()) * 1024); // a card with its two conversations is about 900 bytes
    json.beginArray();
    for (const Card &card : cards) {
        json.beginObject();
        writeIsland(json, card.island);
        json.key(u"partners").beginArray();
        for (const Person &person : card.partners)
            writePerson(json, person);
        json.endArray();
        if (card.me) {
            json.key(u"myPerson");
            writePerson(json, *card.me);
        }
        if (!card.group.isEmpty())
            json.key(u"group").raw(card.group);
        if (!card.directAi.isEmpty())
            json.key(u"directAi").raw(card.directAi);
        json.endObject();
    }
    json.endArray();
    return json.take();
}

// Applies a partial change: a field missing from `change` keeps its stored value. The UPDATE runs
// only after every field has passed its check, so a refused change writes nothing.
QJsonObject Spaces::setCapabilities(const QString &spaceNo, const QJsonObject &change) {
    Transaction tx(db_);
    auto stored = db_.exec(u"SELECT capabilities, capabilities_version, remote, reachable FROM spaces"
                           " WHERE space_no = ?"_s,
                           {spaceNo});
    if (!stored.next())
        throw ApiError::badRequest(u"Unknown spaceNo."_s);
    QVariant capabilities = stored.value(0);
    QVariant reachable = stored.value(3);
    bool remote = stored.value(2).toBool();
    // Without an explicit version the stored one goes up by one, say from 4 to 5. A given version
    // is taken as it is, even below the stored one, as long as it is not negative.
    const qint64 version =
        input::optionalInteger(change, u"capabilitiesVersion"_s).value_or(stored.value(1).toLongLong() + 1);
    if (version < 0)
        throw ApiError::badRequest(u"Field capabilitiesVersion must not be negative."_s);
    // contains() separates a missing field, which keeps the list, from an explicit null, which
    // clears it. An empty list is a third case, stored as "[]".
    if (change.contains(u"capabilities"_s)) {
        const QJsonValue list = change.value(u"capabilities"_s);
        if (list.isNull()) {
            capabilities = QVariant();
        } else {
            if (!list.isArray())
                throw ApiError::badRequest(u"Field capabilities must be a list of names or null."_s);
            // Every entry must be a non-empty string before the list is stored, because cardsFor()
            // later writes the stored text without looking at it.
            for (const QJsonValue &name : list.toArray()) {
                if (!name.isString() || name.toString().isEmpty())
                    throw ApiError::badRequest(u"Field capabilities must be a list of names or null."_s);
            }
            capabilities = QString::fromUtf8(QJsonDocument(list.toArray()).toJson(QJsonDocument::Compact));
        }
    }
    if (const auto flag = input::optionalBool(change, u"remote"_s))
        remote = *flag;
    // An explicit null gives no flag and resets the column to NULL, after which the card has no
    // "reachable" member. `remote` above has no such unset state.
    if (change.contains(u"reachable"_s)) {
        const auto flag = input::optionalBool(change, u"reachable"_s);
        reachable = flag ? QVariant(*flag ? 1 : 0) : QVariant();
    }
    db_.exec(u"UPDATE spaces SET capabilities = ?, capabilities_version = ?, remote = ?, reachable = ?"
             " WHERE space_no = ?"_s,
             {capabilities, version, remote ? 1 : 0, reachable, spaceNo});
    tx.commit();
    QJsonObject result{{u"capabilitiesVersion"_s, version}, {u"remote"_s, remote}};
    // The answer is built from the values just written, with the stored text parsed back into an
    // array. Unlike in the card, unset values appear here as null.
    result.insert(u"capabilities"_s, capabilities.isNull()
                                         ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(QJsonDocument::fromJson(capabilities.toString().toUtf8()).array()));
    result.insert(u"reachable"_s, reachable.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(reachable.toBool()));
    return result;
}

} // namespace plix::devserver
