#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

enum class IdentityKind { Email, Phone, Google };

struct UserRecord {
    QString userNo;
    QString plixNo;
    QString email;
    QString phone;
    QString nickname;
    QString avatar;
    bool nicknameConfirmed = false;
    QString displayLocale;
};

// Accounts, keyed by e-mail address, phone target or Google subject.
class Users {
public:
    Users(Database &db, Clock &clock) : db_(db), clock_(clock) {}

    struct Found {
        QString userNo;
        bool created = false;
    };
    // Runs inside the caller's transaction. `email` is attached to a new
    // Google account when given and not taken.
    Found findOrCreate(IdentityKind kind, const QString &value, const QString &email = {});
    // Creates an account with a chosen e-mail and nickname (the demo seed).
    QString create(const QString &email, const QString &nickname, const QString &avatar);

    std::optional<UserRecord> get(const QString &userNo);
    void updateProfile(const QString &userNo, const QString &nickname, const std::optional<QString> &avatar);
    void setDisplayLocale(const QString &userNo, const QString &mode);
    // Frees the sign-in identities, so the next sign-in makes a new account.
    void deactivate(const QString &userNo);
    bool exists(const QString &userNo);

    // The profile record of the account.
    static QJsonObject profileJson(const UserRecord &user);

private:
    QString insertUser(const QString &email, const QString &phone, const QString &googleSub,
                       const QString &nickname, const QString &avatar);

    Database &db_;
    Clock &clock_;
};

} // namespace plix::devserver
