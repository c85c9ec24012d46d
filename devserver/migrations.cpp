/*
 * Brings a database up to the schema this program expects. The schema is an ordered list of
 * migrations, each a list of SQL statements, and a migration's version is its position counted
 * from 1. On each run the stored version is read, a database with a higher version than the list
 * is refused, and the missing migrations are applied in order. Each one is committed together with
 * its new version number, so the stored number tells which statements the database has already
 * been through.
 */
#include "devserver/migrations.h"

#include "core/errors/error.h"
#include "devserver/database.h"

#include <QtCore/QStringList>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Append only: a released migration never changes.
const std::vector<QStringList> &migrations() {
    // Position is the only link between an entry and its version, so inserting, removing or
    // reordering entries would make existing databases skip or repeat statements. Later entries
    // build on earlier ones: 7 and 10 add columns to the messages table that 1 creates. A column
    // added to a filled table must be nullable or have a default, as reaction_version has, because
    // SQLite refuses NOT NULL without one. The unique index of entry 7 joins the one of entry 1
    // without replacing it, so a client message id is unique both per sender and per conversation.
    static const std::vector<QStringList> list = {
        // 1: accounts, sign-in, islands, conversations and messages.
        {
            u"CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB NOT NULL)"_s,
            u"CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"_s,
            u"CREATE TABLE users ("
            " user_no TEXT PRIMARY KEY,"
            " plix_no TEXT NOT NULL UNIQUE,"
            " email TEXT UNIQUE,"
            " phone TEXT UNIQUE,"
            " google_sub TEXT UNIQUE,"
            " nickname TEXT,"
            " avatar TEXT,"
            " nickname_confirmed INTEGER NOT NULL DEFAULT 0,"
            " display_locale TEXT NOT NULL DEFAULT 'system',"
            " created_at INTEGER NOT NULL,"
            " deactivated_at INTEGER)"_s,
            u"CREATE TABLE otp_codes ("
            " target TEXT PRIMARY KEY,"
            " code_hash BLOB NOT NULL,"
            " expires_at INTEGER NOT NULL,"
            " attempts_left INTEGER NOT NULL)"_s,
            u"CREATE TABLE sessions ("
            " session_id TEXT PRIMARY KEY,"
            " user_no TEXT NOT NULL REFERENCES users(user_no),"
            " created_at INTEGER NOT NULL,"
            " revoked_at INTEGER)"_s,
            u"CREATE TABLE refresh_tokens ("
            " token_hash BLOB PRIMARY KEY,"
            " session_id TEXT NOT NULL REFERENCES sessions(session_id),"
            " expires_at INTEGER NOT NULL,"
            " used_at INTEGER)"_s,
            u"CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id)"_s,
            u"CREATE TABLE spaces ("
            " space_no TEXT PRIMARY KEY,"
            " status TEXT NOT NULL,"
            " invite_code TEXT,"
            " created_at INTEGER NOT NULL,"
            " archived INTEGER NOT NULL DEFAULT 0,"
            " agent_name TEXT,"
            " agent_avatar TEXT,"
            " agent_reply_mode TEXT,"
            " agent_persona TEXT,"
            " capabilities TEXT,"
            " capabilities_version INTEGER NOT NULL DEFAULT 1,"
            " remote INTEGER NOT NULL DEFAULT 0,"
            " reachable INTEGER)"_s,
            u"CREATE TABLE space_seats ("
            " space_no TEXT NOT NULL REFERENCES spaces(space_no),"
            " seat INTEGER NOT NULL,"
            " user_no TEXT REFERENCES users(user_no),"
            " avatar_id TEXT,"
            " avatar_frame TEXT,"
            " PRIMARY KEY (space_no, seat))"_s,
            u"CREATE INDEX space_seats_user ON space_seats(user_no)"_s,
            u"CREATE TABLE conversations ("
            " conversation_id TEXT PRIMARY KEY,"
            " conversation_type TEXT NOT NULL,"
            " space_no TEXT REFERENCES spaces(space_no),"
            " title TEXT,"
            " last_seq INTEGER NOT NULL DEFAULT 0,"
            " created_at INTEGER NOT NULL)"_s,
            u"CREATE TABLE participants ("
            " participant_id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id),"
            " participant_type TEXT NOT NULL,"
            " user_no TEXT REFERENCES users(user_no),"
            " display_name TEXT,"
            " read_seq INTEGER NOT NULL DEFAULT 0,"
            " notification_level TEXT NOT NULL DEFAULT 'ALL',"
            " notification_version INTEGER NOT NULL DEFAULT 1,"
            " hidden INTEGER NOT NULL DEFAULT 0,"
            " UNIQUE (conversation_id, user_no))"_s,
            u"CREATE INDEX participants_user ON participants(user_no)"_s,
            u"CREATE TABLE messages ("
            " message_id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id),"
            " conversation_seq INTEGER NOT NULL,"
            " client_message_id TEXT,"
            " sender_participant_id TEXT REFERENCES participants(participant_id),"
            " message_type TEXT NOT NULL,"
            " display_payload TEXT NOT NULL,"
            " display_text_preview TEXT,"
            " server_received_at INTEGER NOT NULL,"
            " current_version INTEGER NOT NULL DEFAULT 1,"
            " display_status TEXT NOT NULL DEFAULT 'NORMAL',"
            " UNIQUE (conversation_id, conversation_seq))"_s,
            u"CREATE UNIQUE INDEX messages_client_id ON messages(sender_participant_id, client_message_id)"
            " WHERE client_message_id IS NOT NULL"_s,
        },
        // 2: pinned island conversations, with a revision per user.
        {
            u"CREATE TABLE island_pins ("
            " user_no TEXT NOT NULL REFERENCES users(user_no),"
            " conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id),"
            " pinned_at INTEGER NOT NULL,"
            " PRIMARY KEY (user_no, conversation_id))"_s,
            u"CREATE TABLE island_pin_revisions ("
            " user_no TEXT PRIMARY KEY REFERENCES users(user_no),"
            " revision INTEGER NOT NULL)"_s,
        },
        // 3: private-mode protections per account.
        {
            u"CREATE TABLE private_mode ("
            " user_no TEXT PRIMARY KEY REFERENCES users(user_no),"
            " social_hidden INTEGER NOT NULL DEFAULT 0,"
            " oyster_disabled INTEGER NOT NULL DEFAULT 0,"
            " number_search_disabled INTEGER NOT NULL DEFAULT 0,"
            " hide_message_details INTEGER NOT NULL DEFAULT 0,"
            " version INTEGER NOT NULL DEFAULT 0)"_s,
        },
        // 4: sending endpoints of devices and account notification preferences.
        {
            u"CREATE TABLE im_endpoints ("
            " endpoint_id TEXT PRIMARY KEY,"
            " user_no TEXT NOT NULL REFERENCES users(user_no),"
            " install_id TEXT NOT NULL,"
            " client_type TEXT NOT NULL,"
            " device_fingerprint TEXT NOT NULL,"
            " registered_at INTEGER NOT NULL,"
            " UNIQUE (user_no, install_id))"_s,
            u"CREATE TABLE notification_preferences ("
            " user_no TEXT PRIMARY KEY REFERENCES users(user_no),"
            " im_message_enabled INTEGER NOT NULL DEFAULT 1,"
            " friend_enabled INTEGER NOT NULL DEFAULT 1,"
            " desktop_mute_phone_enabled INTEGER NOT NULL DEFAULT 0,"
            " dock_enabled INTEGER NOT NULL DEFAULT 1,"
            " dock_tab_visible INTEGER NOT NULL DEFAULT 1)"_s,
        },
        // 5: cards attached to messages, and the card actions already answered.
        {
            u"CREATE TABLE cards ("
            " message_id TEXT PRIMARY KEY REFERENCES messages(message_id),"
            " conversation_id TEXT NOT NULL,"
            " kind TEXT NOT NULL,"
            " data TEXT NOT NULL,"
            " deps TEXT NOT NULL,"
            " valid_until INTEGER,"
            " hidden INTEGER NOT NULL DEFAULT 0,"
            " deferred INTEGER NOT NULL DEFAULT 0)"_s,
            u"CREATE TABLE card_ops ("
            " op_id TEXT PRIMARY KEY,"
            " message_id TEXT NOT NULL,"
            " answer TEXT NOT NULL)"_s,
        },
        // 6: objects the local storage keeps for signed uploads.
        {
            u"CREATE TABLE upload_objects ("
            " object_key TEXT PRIMARY KEY,"
            " content_type TEXT NOT NULL,"
            " bytes BLOB NOT NULL,"
            " created_at INTEGER NOT NULL)"_s,
        },
        // 7: sends: one message per client message id in a conversation,
        // quotes, recalls, and messages deleted for one participant.
        {
            u"CREATE UNIQUE INDEX messages_conversation_client_id ON messages(conversation_id, client_message_id)"
            " WHERE client_message_id IS NOT NULL"_s,
            u"ALTER TABLE messages ADD COLUMN quoted_message_id TEXT"_s,
            u"ALTER TABLE messages ADD COLUMN recalled_at INTEGER"_s,
            u"CREATE TABLE message_deletions ("
            " participant_id TEXT NOT NULL REFERENCES participants(participant_id),"
            " message_id TEXT NOT NULL REFERENCES messages(message_id),"
            " deleted_at INTEGER NOT NULL,"
            " PRIMARY KEY (participant_id, message_id))"_s,
        },
        // 8: each user's AI companion conversation with its watermarks.
        {
            u"CREATE TABLE companion_conversations ("
            " user_no TEXT PRIMARY KEY REFERENCES users(user_no),"
            " conversation_id TEXT NOT NULL UNIQUE,"
            " last_seq INTEGER NOT NULL DEFAULT 0,"
            " acked_seq INTEGER NOT NULL DEFAULT 0,"
            " read_seq INTEGER NOT NULL DEFAULT 0,"
            " cleared_before_seq INTEGER NOT NULL DEFAULT 0,"
            " notification_level TEXT NOT NULL DEFAULT 'ALL',"
            " notification_version INTEGER NOT NULL DEFAULT 1,"
            " created_at INTEGER NOT NULL)"_s,
            u"CREATE TABLE companion_messages ("
            " message_id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL REFERENCES companion_conversations(conversation_id),"
            " conversation_seq INTEGER NOT NULL,"
            " client_message_id TEXT,"
            " sender_participant_id TEXT NOT NULL,"
            " text TEXT NOT NULL,"
            " server_received_at INTEGER NOT NULL,"
            " notification_eligible INTEGER NOT NULL DEFAULT 0,"
            " UNIQUE (conversation_id, conversation_seq))"_s,
            u"CREATE UNIQUE INDEX companion_messages_client_id ON companion_messages(conversation_id, client_message_id)"
            " WHERE client_message_id IS NOT NULL"_s,
        },
        // 9: reactions on messages with a version per message, and custom stickers.
        {
            u"CREATE TABLE message_reactions ("
            " message_id TEXT NOT NULL REFERENCES messages(message_id),"
            " participant_id TEXT NOT NULL REFERENCES participants(participant_id),"
            " reaction_type_id TEXT NOT NULL,"
            " created_at INTEGER NOT NULL,"
            " PRIMARY KEY (message_id, participant_id, reaction_type_id))"_s,
            u"CREATE TABLE message_reaction_versions ("
            " message_id TEXT PRIMARY KEY REFERENCES messages(message_id),"
            " version INTEGER NOT NULL)"_s,
            u"CREATE TABLE custom_memes ("
            " meme_id INTEGER PRIMARY KEY,"
            " user_no TEXT NOT NULL REFERENCES users(user_no),"
            " name TEXT NOT NULL,"
            " position INTEGER NOT NULL)"_s,
            u"CREATE INDEX custom_memes_user ON custom_memes(user_no, position)"_s,
        },
        // 10: reactions as the service last pushed them, and the members who lost access to a conversation who lost access to a conversation.
        {
            u"ALTER TABLE messages ADD COLUMN reaction_version INTEGER NOT NULL DEFAULT 0"_s,
            u"ALTER TABLE messages ADD COLUMN reactions TEXT"_s,
            u"CREATE TABLE revoked_access ("
            " conversation_id TEXT NOT NULL REFERENCES conversations(conversation_id),"
            " user_no TEXT NOT NULL REFERENCES users(user_no),"
            " PRIMARY KEY (conversation_id, user_no))"_s,
        },
    };
    // The list is built on the first call and lives until the program ends, so callers can hold
    // the reference. Later calls return the same list without building it again.
    return list;
}

} // namespace

// Follows from the length of the list, so appending an entry raises the version with no second
// constant to keep in step. With the ten entries above it is 10.
int latestSchemaVersion() {
    return static_cast<int>(migrations().size());
}

// Can be called at every start: on an up-to-date database it finds the version row in place and
// the loop has nothing to run. A new database starts at version 0 and goes through the whole list,
// so new and old databases reach the same schema by the same statements. An exception from a
// statement ends the run and goes to the caller, and migrations committed before it stay.
void migrate(Database &db) {
    // This table stands outside the numbered list because the version has to be readable before it
    // is known which entries to run. IF NOT EXISTS leaves the table and its row alone on later
    // starts.
    db.exec(u"CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"_s);
    {
        // The inner block ends this transaction before the version is read and before the loop
        // opens its own, so the two do not overlap.
        Transaction tx(db);
        // The table has to hold exactly one row. The UPDATE in the loop has no WHERE and would
        // change nothing in an empty table, leaving the version unrecorded. Counting first keeps
        // later starts from adding a second row.
        if (!db.scalar(u"SELECT COUNT(*) FROM schema_version"_s).toInt())
            db.exec(u"INSERT INTO schema_version (version) VALUES (0)"_s);
        tx.commit();
    }
    // Read once, before the loop. The loop counts on from this value by itself and does not ask
    // the database again between migrations.
    const int current = db.schemaVersion();
    // A higher number means the database has been through migrations this program does not know,
    // so its tables may differ from what the queries expect. The throw comes before any migration
    // runs. With ten entries, a stored 11 is refused, while a stored 10 is accepted and needs no
    // work.
    if (current > latestSchemaVersion())
        throw StorageError(u"the database was written by a newer plix-devserver"_s);
    // Starts with the first version the database lacks. A stored 7 runs 8, 9 and 10; a stored 0
    // runs 1 to 10; a stored 10 runs none.
    for (int version = current + 1; version <= latestSchemaVersion(); ++version) {
        // One transaction for each migration, not one for all. If 9 fails after 8 was committed,
        // the stored version is 8 and the next start tries 9 again without repeating 8.
        Transaction tx(db);
        // Versions count from 1 and the vector from 0, so version 8 is at index 7. The statements
        // run in the order written, which matters where an index names a table created just before
        // it.
        for (const auto &statement : migrations()[version - 1])
            db.exec(statement);
        // The number changes in the same transaction as the tables, which SQLite allows because
        // its schema changes are transactional. Written separately, a stop in between would leave
        // new tables under the old number, and the next start would fail on a CREATE TABLE for a
        // table that exists.
        db.exec(u"UPDATE schema_version SET version = ?"_s, {version});
        // Reached only when each statement and the version update went through, since an exception
        // leaves the block before this line.
        tx.commit();
    }
}

} // namespace plix::devserver
