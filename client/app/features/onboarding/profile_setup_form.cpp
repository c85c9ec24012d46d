/*
 * Holds an editable copy of a nickname and avatar, judges it and hands it to the profile store.
 * The setters change the copy and emit changed(), after which the derived properties are worked
 * out again on read. save() passes through canSave() into the runSave() coroutine, which moves to
 * the home route on success or leaves a translation key for errorText(). The counter edits_ ties a
 * late failure to the text it was about.
 */
#include "app/features/onboarding/profile_setup_form.h"

#include "app/features/onboarding/profile_store.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "core/env/api_response.h"
#include "core/logging/categories.h"
#include "core/routing/routes.h"
#include "core/text/trim.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

// Counting UCS-4 code points makes a surrogate pair one character: "ab" plus an emoji is 1 + 1 + 2
// = 4.
int ProfileSetupForm::nicknameWidth(QStringView text) {
    int width = 0;
    for (const char32_t codePoint : text.toUcs4())
        width += codePoint <= 0x7F ? 1 : 2;
    return width;
}

ProfileSetupForm::ProfileSetupForm(ProfileStore &profile, Router &router, const LocaleStore &locale,
                                   QObject *parent)
    : QObject(parent), profile_(profile), router_(router), locale_(locale) {
    reset();
}

void ProfileSetupForm::reset() {
    // A save still under way then sees a different count and keeps its failure off the fresh form.
    ++edits_;
    nickname_ = profile_.nickname();
    // A stored avatar that is empty or not in stock falls back to the first one, so avatar_ is
    // always a stock name.
    avatar_ = avatars().contains(profile_.avatar()) ? profile_.avatar() : avatars().constFirst();
    errorKey_.clear();
    invalid_ = false;
    emit changed();
}

QStringList ProfileSetupForm::avatars() const {
    static const QStringList stock{u"avatar-otter"_s, u"avatar-fox"_s, u"avatar-panda"_s,
                                   u"avatar-cat"_s,   u"avatar-owl"_s, u"avatar-seal"_s};
    return stock;
}

void ProfileSetupForm::setNickname(const QString &nickname) {
    ++edits_;
    nickname_ = nickname;
    invalid_ = false;
    errorKey_.clear();
    emit changed();
}

void ProfileSetupForm::setAvatar(const QString &avatar) {
    // An avatar change leaves edits_ and invalid_ alone: a rejected nickname goes on blocking
    // canSave() until the name is edited or the form reset.
    if (!avatars().contains(avatar) || avatar == avatar_)
        return;
    avatar_ = avatar;
    emit changed();
}

bool ProfileSetupForm::overLimit() const {
    return nicknameWidth(trim(nickname_)) > kNicknameMaxWidth;
}

bool ProfileSetupForm::canSave() const {
    return !trim(nickname_).isEmpty() && !overLimit() && !invalid_ && !saving_;
}

QString ProfileSetupForm::errorText() const {
    // The live length check outranks a stored error. The text gets 32 and 16, the limits in narrow
    // and in wide characters.
    if (overLimit())
        return locale_.text(u"onboarding.nicknameTooLong"_s)
            .arg(kNicknameMaxWidth)
            .arg(kNicknameMaxWidth / 2);
    return errorKey_.isEmpty() ? QString() : locale_.text(errorKey_);
}

void ProfileSetupForm::save() {
    if (!canSave())
        return;
    runSave(trim(nickname_), avatar_);
}

QCoro::Task<> ProfileSetupForm::runSave(QString nickname, QString avatar) {
    // The form may be destroyed during the wait, so this pointer is tested before any member is
    // touched again.
    const QPointer<ProfileSetupForm> self(this);
    const quint64 edits = edits_;
    saving_ = true;
    errorKey_.clear();
    emit changed();
    QString failure;
    bool rejected = false;
    try {
        auto save = profile_.setUp(nickname, avatar);
        co_await std::move(save);
    } catch (const ApiResponseError &error) {
        rejected = error.code() == 400 || error.httpStatus() == 400;
        failure = rejected ? u"onboarding.nicknameRejected"_s : u"onboarding.saveFailed"_s;
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "profile set-up failed:" << error.what();
        failure = u"onboarding.saveFailed"_s;
    }
    if (!self)
        co_return;
    saving_ = false;
    if (failure.isEmpty()) {
        router_.replace(ROUTE_HOME);
    } else if (edits == edits_) {
        // A rejection is about the name as sent, not one typed since.
        invalid_ = rejected;
        errorKey_ = failure;
    }
    emit changed();
}

} // namespace plix::app
