/*
 * Reads and changes the per-account notification switches, translating between the JSON keys of
 * the API and the columns of notification_preferences. One fixed list ties each key to its column
 * and serves the checks, the writes and the building of the answer. An account gets its row the
 * first time it is read or changed, filled with the defaults of the schema.
 */
#include "devserver/notification_preferences.h"

#include "devserver/api_error.h"
#include "devserver/database.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

struct Preference {
    QString key;
    QString column;
};

// Keys are fixed here; a column name never comes from the request.
const std::vector<Preference> &preferences() {
    // The order must match the column order of the SELECT in get(), which pairs them by index. A
    // new preference needs an entry here, a column in that SELECT and a migration.
    static const std::vector<Preference> list = {
        {u"imMessageEnabled"_s, u"im_message_enabled"_s},
        {u"friendEnabled"_s, u"friend_enabled"_s},
        {u"desktopMutePhoneEnabled"_s, u"desktop_mute_phone_enabled"_s},
        {u"dockEnabled"_s, u"dock_enabled"_s},
        {u"dockTabVisible"_s, u"dock_tab_visible"_s},
    };
    return list;
}

} // namespace

QJsonObject NotificationPreferences::get(const QString &userNo) {
    // Creates the row with the schema defaults if the account has none and leaves an existing one
    // untouched, so the SELECT below finds a row to read.
    db_.exec(u"INSERT OR IGNORE INTO notification_preferences (user_no) VALUES (?)"_s, {userNo});
    auto query = db_.exec(u"SELECT im_message_enabled, friend_enabled, desktop_mute_phone_enabled, dock_enabled,"
                          " dock_tab_visible FROM notification_preferences WHERE user_no = ?"_s,
                          {userNo});
    query.next();
    QJsonObject settings;
    for (int i = 0; i < int(preferences().size()); ++i)
        settings.insert(preferences()[size_t(i)].key, query.value(i).toBool());
    return settings;
}

QJsonObject NotificationPreferences::update(const QString &userNo, const QJsonObject &change) {
    // The whole change is checked before anything is written, so one bad key or value leaves every
    // preference as it was.
    for (auto it = change.begin(); it != change.end(); ++it) {
        const bool known = std::any_of(preferences().begin(), preferences().end(),
                                       [&](const Preference &p) { return p.key == it.key(); });
        if (!known)
            throw ApiError::badRequest(u"Unknown field "_s + it.key() + u"."_s);
        if (!it.value().isBool())
            throw ApiError::badRequest(u"Field "_s + it.key() + u" must be true or false."_s);
    }
    // get() is called here only to create a missing row: the UPDATEs below would match nothing
    // without it, and the change would be lost without an error.
    Transaction tx(db_);
    get(userNo);
    for (const auto &preference : preferences()) {
        // Keys left out keep their stored value, and an empty change just returns the current
        // settings. SQL cannot bind a column name as a parameter, so it is joined in from the
        // fixed list while the value is bound.
        if (change.contains(preference.key))
            db_.exec(u"UPDATE notification_preferences SET "_s + preference.column + u" = ? WHERE user_no = ?"_s,
                     {change.value(preference.key).toBool() ? 1 : 0, userNo});
    }
    tx.commit();
    return get(userNo);
}

} // namespace plix::devserver
