#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix::app {

class LocaleStore;
class ProfileStore;
class Router;

// The profile set-up screen at "/onboarding/profile": a nickname and one of
// the stock avatars. The rules live here; the page shows the properties.
class ProfileSetupForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar WRITE setAvatar NOTIFY changed)
    Q_PROPERTY(QStringList avatars READ avatars CONSTANT)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY changed)
    Q_PROPERTY(bool invalid READ invalid NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // Width units of a nickname: 1 per code point up to U+007F, 2 above.
    static constexpr int kNicknameMaxWidth = 32;
    static int nicknameWidth(QStringView text);

    // Every collaborator must outlive the form.
    ProfileSetupForm(ProfileStore &profile, Router &router, const LocaleStore &locale, QObject *parent = nullptr);

    QString nickname() const { return nickname_; }
    void setNickname(const QString &nickname);
    QString avatar() const { return avatar_; }
    void setAvatar(const QString &avatar);
    QStringList avatars() const;
    bool overLimit() const;
    bool invalid() const { return invalid_; }
    bool saving() const { return saving_; }
    bool canSave() const;
    QString errorText() const;

    // Saves, then goes on to "/"; the guard takes it from there.
    Q_INVOKABLE void save();
    // Back to the current profile (the screen opens).
    Q_INVOKABLE void reset();

signals:
    void changed();

private:
    QCoro::Task<> runSave(QString nickname, QString avatar);

    ProfileStore &profile_;
    Router &router_;
    const LocaleStore &locale_;
    QString nickname_;
    QString avatar_;
    QString errorKey_;
    bool invalid_ = false;
    bool saving_ = false;
    quint64 edits_ = 0;
};

} // namespace plix::app
