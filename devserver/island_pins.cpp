/*
 * Keeps each user's pins in one table and a per-user revision in another, so that a client with an
 * outdated view can be detected. `set` is the only writer: within one transaction it checks
 * permission, then the revision, then whether anything would change, and only a real change
 * touches both tables. The snapshot it returns carries the revision the client needs for its next
 * call.
 */
#include "devserver/island_pins.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/database.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {

// A user who never changed a pin has no row and is at revision 0, so the first change must come
// with expectedRevision 0.
qint64 IslandPins::revision(const QString &userNo) {
    const QVariant value = db_.scalar(u"SELECT revision FROM island_pin_revisions WHERE user_no = ?"_s, {userNo});
    return value.isValid() ? value.toLongLong() : 0;
}

bool IslandPins::isPinned(const QString &userNo, const QString &conversationId) {
    return db_.scalar(u"SELECT COUNT(*) FROM island_pins WHERE user_no = ? AND conversation_id = ?"_s,
                      {userNo, conversationId})
               .toInt() > 0;
}

bool IslandPins::mayPin(const QString &userNo, const QString &conversationId) {
    return db_.scalar(u"SELECT COUNT(*) FROM conversations c JOIN participants p"
                      " ON p.conversation_id = c.conversation_id"
                      " WHERE c.conversation_id = ? AND c.space_no IS NOT NULL AND p.user_no = ?"_s,
                      {conversationId, userNo})
               .toInt() > 0;
}

QJsonObject IslandPins::snapshot(const QString &userNo) {
    QJsonObject pinned;
    auto rows = db_.exec(u"SELECT conversation_id, pinned_at FROM island_pins WHERE user_no = ?"_s, {userNo});
    while (rows.next())
        pinned.insert(rows.value(0).toString(), rows.value(1).toLongLong());
    return {{u"revision"_s, revision(userNo)}, {u"pinned"_s, pinned}};
}

IslandPins::Change IslandPins::set(const QString &userNo, const QString &conversationId, bool pinned,
                                   qint64 expectedRevision) {
    Transaction tx(db_);
    const bool wasPinned = isPinned(userNo, conversationId);
    // Unpinning stays possible after the user left the island.
    if (!(wasPinned && !pinned) && !mayPin(userNo, conversationId))
        throw ApiError::notFound(u"Conversation not found."_s);
    // Checked before the no-change case, so an outdated client gets the conflict and a fresh
    // snapshot even if the pin already is as it wishes.
    if (expectedRevision != revision(userNo))
        throw ApiError(409, 409, u"Your pins changed on another device."_s, snapshot(userNo));
    if (wasPinned == pinned)
        return {snapshot(userNo), false};
    if (pinned) {
        db_.exec(u"INSERT INTO island_pins (user_no, conversation_id, pinned_at) VALUES (?, ?, ?)"_s,
                 {userNo, conversationId, clock_.wallMs()});
    } else {
        db_.exec(u"DELETE FROM island_pins WHERE user_no = ? AND conversation_id = ?"_s, {userNo, conversationId});
    }
    // The first change stores 1, one above the 0 read for a missing row; later changes add 1.
    db_.exec(u"INSERT INTO island_pin_revisions (user_no, revision) VALUES (?, 1)"
             " ON CONFLICT (user_no) DO UPDATE SET revision = revision + 1"_s,
             {userNo});
    // Taken before the commit, so that it is read in the same transaction as the writes it
    // reports.
    Change change{snapshot(userNo), true};
    tx.commit();
    return change;
}

} // namespace plix::devserver
