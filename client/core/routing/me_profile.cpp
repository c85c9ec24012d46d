/*
 * Fetches and updates the user's profile and decides whether a nickname still has to be chosen or
 * confirmed. Both requests pass through profileResult, so their answers are read by the same
 * readMeProfile rules. The two nickname checks don't overlap: one needs a blank name, the other a
 * placeholder.
 */
#include "core/routing/me_profile.h"

#include "core/http/http_client.h"
#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

std::optional<QString> optionalNullable(schema::Object &o, schema::Key key) {
    return o.nullish(key, schema::string).toOptional();
}

// Takes the task by value so the coroutine owns it for as long as it waits.
QCoro::Task<MeProfile> profileResult(QCoro::Task<QJsonValue> call) {
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, readMeProfile, "data");
}

} // namespace

MeProfile readMeProfile(const QJsonValue &value) {
    schema::Object o(value);
    MeProfile p;
    p.userNo = o.required("userNo", schema::nonEmptyId);
    p.plixNo = o.required("plixNo", schema::id);
    p.nickname = optionalNullable(o, "nickname");
    p.avatar = optionalNullable(o, "avatar");
    // A missing flag counts as not confirmed, so a placeholder name then leads to a confirmation.
    p.nicknameConfirmed = o.optional("nicknameConfirmed", schema::boolean).value_or(false);
    p.maskedPhone = optionalNullable(o, "maskedPhone");
    p.maskedEmail = optionalNullable(o, "maskedEmail");
    p.credentialChangeAvailable = o.optional("credentialChangeAvailable", schema::boolean).value_or(false);
    return p;
}

// No profile at all gives false: setup is asked for only once a profile is known to lack a name.
bool needsProfileSetup(const std::optional<MeProfile> &profile) {
    return profile && (!profile->nickname || trim(*profile->nickname).isEmpty());
}

bool isDefaultNickname(const QString &name) {
    static const QStringList defaults{u"搭子"_s, u"宝贝"_s, u"家长"_s,       u"孩子"_s,
                                      u"用户"_s, u"buddy"_s, u"little one"_s};
    // " Buddy " becomes "buddy" and matches; "buddy1" doesn't, since the whole name is compared.
    return defaults.contains(trim(name).toLower());
}

bool needsNicknameConfirmation(const MeProfile &profile) {
    return profile.nickname && isDefaultNickname(*profile.nickname) && !profile.nicknameConfirmed;
}

QCoro::Task<MeProfile> fetchMeProfile(HttpClient &http) {
    return profileResult(http.get(u"/api/me/profile"_s));
}

QCoro::Task<MeProfile> setUpMeProfile(HttpClient &http, QString nickname, std::optional<QString> avatar) {
    RequestOptions options;
    // A missing avatar is sent as an explicit null, not left out. The nickname goes as given,
    // without trimming.
    options.body = QJsonObject{{u"nickname"_s, nickname}, {u"avatar"_s, avatar ? QJsonValue(*avatar) : QJsonValue()}};
    return profileResult(http.put(u"/api/me/profile"_s, std::move(options)));
}

} // namespace plix
