#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>

namespace plix {

class HttpClient;

// The signed-in user's own profile.
struct MeProfile {
    QString userNo;
    QString plixNo;
    std::optional<QString> nickname; // none for a new account
    std::optional<QString> avatar;
    bool nicknameConfirmed = false;
    std::optional<QString> maskedPhone;
    std::optional<QString> maskedEmail;
    bool credentialChangeAvailable = false;

    bool operator==(const MeProfile &) const = default;
};

MeProfile readMeProfile(const QJsonValue &value);

// A present profile whose nickname is absent or blank.
bool needsProfileSetup(const std::optional<MeProfile> &profile);
// One of the placeholder names new accounts get, trimmed and ignoring case.
bool isDefaultNickname(const QString &name);
bool needsNicknameConfirmation(const MeProfile &profile);

// GET /api/me/profile.
QCoro::Task<MeProfile> fetchMeProfile(HttpClient &http);
// PUT /api/me/profile; no avatar keeps the current one.
QCoro::Task<MeProfile> setUpMeProfile(HttpClient &http, QString nickname, std::optional<QString> avatar);

} // namespace plix
