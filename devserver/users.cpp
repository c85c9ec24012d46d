/*
 * Keeps accounts in the users table and finds them by sign-in identity or user number. A sign-in
 * looks up one identity column and inserts a row if nothing matches; accounts created directly go
 * through the same insert. Deactivation keeps the row but clears its identities, and get() and
 * exists() then treat the account as absent.
 */
#include "devserver/users.h"

#include "core/time/clock.h"
#include "devserver/database.h"
#include "devserver/identity.h"

#include <QtCore/QJsonValue>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Absent identities are stored as NULL, which no `=` comparison matches, so an account without a
// phone can never be found through the phone column.
QVariant nullable(const QString &value) {
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QJsonValue jsonOrNull(const QString &value) {
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

} // namespace

QString Users::insertUser(const QString &email, const QString &phone, const QString &googleSub,
                          const QString &nickname, const QString &avatar) {
    // Both public numbers derive from one counter value and stay a fixed distance apart: 100001
    // gives user number 100001 and plix number 52400001.
    const qint64 number = db_.nextValue(u"user"_s, 100001);
    const QString userNo = QString::number(number);
    const QString plixNo = QString::number(number + 52'300'000);
    // A nickname supplied at creation counts as confirmed; without one the flag stays 0 until
    // updateProfile() sets it.
    db_.exec(u"INSERT INTO users (user_no, plix_no, email, phone, google_sub, nickname, avatar, nickname_confirmed,"
             " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {userNo, plixNo, nullable(email), nullable(phone), nullable(googleSub), nullable(nickname),
              nullable(avatar), nickname.isEmpty() ? 0 : 1, clock_.wallMs()});
    return userNo;
}

// The lookup and the insert are separate statements, so the caller's transaction has to cover
// both. `email` matters only when a new Google account is made; an existing account is returned
// unchanged.
Users::Found Users::findOrCreate(IdentityKind kind, const QString &value, const QString &email) {
    const QString column = kind == IdentityKind::Email   ? u"email"_s
                           : kind == IdentityKind::Phone ? u"phone"_s
                                                         : u"google_sub"_s;
    // The column name comes from the fixed list above, never from input.
    const auto existing = db_.scalar(u"SELECT user_no FROM users WHERE "_s + column + u" = ?"_s, {value});
    if (existing.isValid())
        return {existing.toString(), false};
    switch (kind) {
    case IdentityKind::Email:
        return {insertUser(value, {}, {}, {}, {}), true};
    case IdentityKind::Phone:
        return {insertUser({}, value, {}, {}, {}), true};
    case IdentityKind::Google: {
        // If another account already holds the address, the Google account is created without it.
        // The two are not joined.
        const bool emailFree = !email.isEmpty() &&
                               !db_.scalar(u"SELECT 1 FROM users WHERE email = ?"_s, {email}).isValid();
        return {insertUser(emailFree ? email : QString(), {}, value, {}, {}), true};
    }
    }
    return {};
}

QString Users::create(const QString &email, const QString &nickname, const QString &avatar) {
    return insertUser(email, {}, {}, nickname, avatar);
}

// NULL columns come back as empty strings in the record, which is how profileJson() recognises a
// missing value.
std::optional<UserRecord> Users::get(const QString &userNo) {
    auto query = db_.exec(u"SELECT user_no, plix_no, email, phone, nickname, avatar, nickname_confirmed, display_locale"
                          " FROM users WHERE user_no = ? AND deactivated_at IS NULL"_s,
                          {userNo});
    if (!query.next())
        return std::nullopt;
    return UserRecord{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                      query.value(6).toBool(),   query.value(7).toString()};
}

bool Users::exists(const QString &userNo) {
    return db_.scalar(u"SELECT 1 FROM users WHERE user_no = ? AND deactivated_at IS NULL"_s, {userNo}).isValid();
}

void Users::updateProfile(const QString &userNo, const QString &nickname, const std::optional<QString> &avatar) {
    db_.exec(u"UPDATE users SET nickname = ?, nickname_confirmed = 1 WHERE user_no = ?"_s, {nickname, userNo});
    // No value leaves the avatar alone, while an empty string clears it to NULL.
    if (avatar)
        db_.exec(u"UPDATE users SET avatar = ? WHERE user_no = ?"_s, {nullable(*avatar), userNo});
}

void Users::setDisplayLocale(const QString &userNo, const QString &mode) {
    db_.exec(u"UPDATE users SET display_locale = ? WHERE user_no = ?"_s, {mode, userNo});
}

void Users::deactivate(const QString &userNo) {
    // The nickname, avatar and numbers remain in the row. Sessions are not touched here, but
    // TokenService checks `deactivated_at` on both access and refresh, so existing tokens stop
    // working.
    db_.exec(u"UPDATE users SET email = NULL, phone = NULL, google_sub = NULL, deactivated_at = ?"
             " WHERE user_no = ?"_s,
             {clock_.wallMs(), userNo});
}

QJsonObject Users::profileJson(const UserRecord &user) {
    // Phone and e-mail leave only in masked form, and a missing one becomes null without reaching
    // the mask functions. The display locale is not part of this record.
    return QJsonObject{
        {u"userNo"_s, user.userNo},
        {u"plixNo"_s, user.plixNo},
        {u"nickname"_s, jsonOrNull(user.nickname)},
        {u"avatar"_s, jsonOrNull(user.avatar)},
        {u"nicknameConfirmed"_s, user.nicknameConfirmed},
        {u"maskedPhone"_s, user.phone.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(maskPhone(user.phone))},
        {u"maskedEmail"_s, user.email.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(maskEmail(user.email))},
        {u"credentialChangeAvailable"_s, false},
    };
}

} // namespace plix::devserver
