/*
 * Caches one user's profile and refuses answers that come too late. load() and setUp() note
 * generation_ before waiting for the service, then pass the answer to accept(), which compares
 * generation and user before touching the cache. load() logs its failures, while setUp() lets them
 * reach the caller.
 */
#include "app/features/onboarding/profile_store.h"

#include "core/errors/error.h"
#include "core/logging/categories.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

ProfileStore::ProfileStore(HttpClient &http, std::function<QString()> currentUserNo, QObject *parent)
    : QObject(parent), http_(http), currentUserNo_(std::move(currentUserNo)) {}

bool ProfileStore::accept(const MeProfile &profile, quint64 generation) {
    // The user number alone would not do: after clear() the same user may sign in again, and an
    // answer from before would still match.
    if (generation != generation_ || currentUserNo_().isEmpty() || profile.userNo != currentUserNo_())
        return false;
    if (profile_ != profile) {
        profile_ = profile;
        emit changed();
    }
    return true;
}

QCoro::Task<> ProfileStore::load() {
    const QPointer<ProfileStore> self(this);
    const quint64 generation = generation_;
    if (currentUserNo_().isEmpty())
        co_return;
    try {
        auto fetch = fetchMeProfile(http_);
        const MeProfile profile = co_await std::move(fetch);
        if (self && !accept(profile, generation))
            qCInfo(lcApp) << "dropped a profile read for another account";
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "profile read failed:" << error.what();
    }
}

QCoro::Task<MeProfile> ProfileStore::setUp(QString nickname, std::optional<QString> avatar) {
    const QPointer<ProfileStore> self(this);
    const quint64 generation = generation_;
    auto save = setUpMeProfile(http_, std::move(nickname), std::move(avatar));
    const MeProfile profile = co_await std::move(save);
    if (!self || !accept(profile, generation))
        throw ScopeChangedError();
    co_return profile;
}

void ProfileStore::clear() {
    // Advances even when nothing is cached, because a first read may still be under way.
    ++generation_;
    if (!profile_)
        return;
    profile_.reset();
    emit changed();
}

} // namespace plix::app
