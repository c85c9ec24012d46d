/*
 * Stores the private-mode switches of each account and answers questions about who sits on which
 * island. Writes use optimistic locking: a caller reads a record, sends its version back with the
 * change, and is turned away if another write came in between. The island queries combine
 * space_seats with these switches and change nothing.
 */
#include "devserver/privacy.h"

#include "devserver/database.h"

#include <QtSql/QSqlQuery>

using namespace Qt::StringLiterals;

namespace plix::devserver {

// An account without a row gets the default record, all switches off at version 0, and no row is
// created by reading. The first update therefore has to expect version 0.
PrivateModeRecord PrivacyStore::get(const QString &userNo) {
    auto query = db_.exec(u"SELECT social_hidden, oyster_disabled, number_search_disabled, hide_message_details,"
                          " version FROM private_mode WHERE user_no = ?"_s,
                          {userNo});
    if (!query.next())
        return {};
    // The values fill the record by position, so the SELECT must list its columns in the order of
    // the fields of PrivateModeRecord.
    return {query.value(0).toBool(), query.value(1).toBool(), query.value(2).toBool(), query.value(3).toBool(),
            query.value(4).toLongLong()};
}

std::optional<PrivateModeRecord> PrivacyStore::update(const QString &userNo, const PrivateModeChange &change) {
    // Reading, comparing and writing share one transaction, so the version that was checked is the
    // one being replaced.
    Transaction tx(db_);
    PrivateModeRecord record = get(userNo);
    // If two callers both saw version 3, the first one writes version 4, and the second one, still
    // expecting 3, gets nullopt and changes nothing.
    if (record.version != change.expectedVersion)
        return std::nullopt;
    record.socialHidden = change.socialHidden.value_or(record.socialHidden);
    record.oysterDisabled = change.oysterDisabled.value_or(record.oysterDisabled);
    record.numberSearchDisabled = change.numberSearchDisabled.value_or(record.numberSearchDisabled);
    record.hideMessageDetails = change.hideMessageDetails.value_or(record.hideMessageDetails);
    // The version rises on every accepted update, even if it sets no switch or repeats the stored
    // values.
    ++record.version;
    // The insert serves an account's first change, the conflict branch the later ones.
    db_.exec(u"INSERT INTO private_mode (user_no, social_hidden, oyster_disabled, number_search_disabled,"
             " hide_message_details, version) VALUES (?, ?, ?, ?, ?, ?)"
             " ON CONFLICT (user_no) DO UPDATE SET social_hidden = excluded.social_hidden,"
             " oyster_disabled = excluded.oyster_disabled, number_search_disabled = excluded.number_search_disabled,"
             " hide_message_details = excluded.hide_message_details, version = excluded.version"_s,
             {userNo, int(record.socialHidden), int(record.oysterDisabled), int(record.numberSearchDisabled),
              int(record.hideMessageDetails), record.version});
    tx.commit();
    return record;
}

bool PrivacyStore::isMember(const QString &userNo, const QString &spaceNo) {
    return db_.scalar(u"SELECT 1 FROM space_seats WHERE space_no = ? AND user_no = ?"_s, {spaceNo, userNo}).isValid();
}

// One seated member with the switch on is enough. Empty seats and accounts without a private_mode
// row drop out of the join and so never protect an island.
bool PrivacyStore::islandProtected(const QString &spaceNo) {
    return db_
        .scalar(u"SELECT 1 FROM space_seats s JOIN private_mode p ON p.user_no = s.user_no"
                " WHERE s.space_no = ? AND p.oyster_disabled = 1"_s,
                {spaceNo})
        .isValid();
}

QStringList PrivacyStore::spacesOf(const QString &userNo) {
    QStringList spaces;
    // The table is keyed by island and seat, so one user could hold two seats on an island;
    // DISTINCT lists it once.
    auto query = db_.exec(u"SELECT DISTINCT space_no FROM space_seats WHERE user_no = ? ORDER BY space_no"_s, {userNo});
    while (query.next())
        spaces << query.value(0).toString();
    return spaces;
}

QStringList PrivacyStore::membersOf(const QString &spaceNo) {
    QStringList members;
    // A seat nobody has taken has a NULL user_no and must not appear as an empty member.
    auto query = db_.exec(
        u"SELECT DISTINCT user_no FROM space_seats WHERE space_no = ? AND user_no IS NOT NULL ORDER BY user_no"_s,
        {spaceNo});
    while (query.next())
        members << query.value(0).toString();
    return members;
}

// Works only from the record passed in, so the result of update() can be sent without another
// read. The dockTabVisible value is constant here and independent of the column dock_tab_visible
// in notification_preferences.
QJsonObject PrivacyStore::settingsJson(const QString &userNo, const PrivateModeRecord &record) {
    return QJsonObject{
        {u"userNo"_s, userNo},
        {u"socialHidden"_s, record.socialHidden},
        {u"oysterDisabled"_s, record.oysterDisabled},
        {u"numberSearchDisabled"_s, record.numberSearchDisabled},
        {u"hideMessageDetails"_s, record.hideMessageDetails},
        {u"version"_s, record.version},
        // This market has no docks.
        {u"dockTabVisible"_s, false},
    };
}

} // namespace plix::devserver
