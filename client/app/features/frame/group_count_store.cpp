/*
 * Derives the gate and the island count on demand from the group list, the auth store and the
 * route, keeping only the user it last loaded for. A change in any of the three emits changed(),
 * and a new user also drops the old list and starts a load.
 */
#include "app/features/frame/group_count_store.h"

#include "app/i18n/error_reason.h"
#include "app/nav/router.h"
#include "core/inbox/group_list_store.h"
#include "core/logging/categories.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

// The failure test comes first because a failed first load also fits the Loading test and would
// otherwise spin forever. Signed out gives None.
GroupCountStore::Gate GroupCountStore::resolveGate(AuthStore::Status auth, bool known, bool failed, bool onWebRoute) {
    if (onWebRoute)
        return Gate::None;
    // Islands already known (kept with the session) stay usable offline: the
    // connection bar tells the failure instead.
    if (auth == AuthStore::Status::Authed && failed && !known)
        return Gate::Failed;
    if (auth == AuthStore::Status::Loading || (auth == AuthStore::Status::Authed && !known))
        return Gate::Loading;
    return Gate::None;
}

GroupCountStore::GroupCountStore(GroupListStore &groups, AuthStore &auth, Router &router, QObject *parent)
    : QObject(parent), groups_(groups), auth_(auth), router_(router) {
    connect(&groups_, &GroupListStore::changed, this, &GroupCountStore::changed);
    connect(&router_, &Router::changed, this, &GroupCountStore::changed);
    connect(&auth_, &AuthStore::changed, this, [this] {
        followAuth();
        emit changed();
    });
    followAuth();
}

GroupCountStore::Gate GroupCountStore::gate() const {
    // Matches "/web" and "/web?x=1" but not "/website".
    const bool onWeb = router_.current() == u"/web"_s || router_.current().startsWith(u"/web?"_s);
    // An empty copy is no evidence: it may never have been filled.
    const bool keptWithSession = auth_.session() && !auth_.session()->spaces.isEmpty();
    return resolveGate(auth_.status(), loaded() || keptWithSession, groups_.error(), onWeb);
}

QString GroupCountStore::failureReasonKey() const {
    return errorReasonKey(groups_.failure());
}

// 0 means a loaded list without islands, -1 means not loaded.
int GroupCountStore::count() const {
    return loaded() ? groups_.groupCount() : -1;
}

bool GroupCountStore::loaded() const {
    return groups_.groups().has_value();
}

void GroupCountStore::retry() {
    if (auth_.status() == AuthStore::Status::Authed)
        load();
}

void GroupCountStore::followAuth() {
    const QString user = auth_.status() == AuthStore::Status::Authed ? auth_.userNo() : QString();
    if (user == servedUser_)
        return;
    servedUser_ = user;
    // Runs on sign-out too, so the old user's islands do not stay behind.
    groups_.invalidate(true);
    if (!user.isEmpty())
        load();
}

QCoro::Task<> GroupCountStore::load() {
    // The store may be destroyed while the load is suspended, so the handler checks this pointer
    // before going on.
    const QPointer<GroupCountStore> self(this);
    try {
        auto task = groups_.refreshGroups(ReadFreshness::Current);
        co_await std::move(task);
    } catch (const std::exception &error) {
        // The gate shows the failure; a change of user is not one.
        if (self)
            qCInfo(lcApp) << "island count not loaded:" << error.what();
    }
}

} // namespace plix::app
