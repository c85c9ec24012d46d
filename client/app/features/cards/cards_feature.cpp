/*
 * Connects the card state to what can make it outdated. A pushed change invalidates the cards that
 * depend on the named keys, a regained connection or a window becoming active invalidates all of
 * them, and a change of user resets the state and the presenter. It also sorts the errors of card
 * calls for the sync object. Nothing is listened to until mount() runs.
 */
#include "app/features/cards/cards_feature.h"

#include "app/features/cards/card_access.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/session/auth_store.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/env/api_response.h"
#include "core/realtime/realtime_manager.h"
#include "core/session/session_http_stack.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// A reminder write that repeating cannot fix: a client error other than
// authorisation, time-out, rate limit or an island's capability.
bool isDefinitiveCardError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        const int status = e.httpStatus().value_or(0);
        const double code = e.code();
        // Either number is enough: code 43101 with status 400 stops here and is not taken for a
        // plain client error below.
        for (const double refused : {401.0, 403.0, 408.0, 429.0, 43101.0}) {
            if (code == refused || status == refused)
                return false;
        }
        if (status >= 500 || (code >= 500 && code <= 599))
            return false;
        // Code 404, or status 404 with code 0, is definitive; code 40001 with status 200 is not.
        return (code >= 400 && code <= 499) || status >= 400;
    } catch (...) {
        return false;
    }
}

bool isIslandCapabilityError(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        return e.code() == 43101;
    } catch (...) {
        return false;
    }
}

} // namespace

// presenter_ takes sync_, and sync_ takes api_. Members are built in the order the class declares
// them, so api_ must stay declared first and presenter_ after sync_.
CardsFeature::CardsFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox)
    : auth_(auth), realtime_(services.realtime), activity_(services.activity),
      api_(createCardsApi(services.session.http())),
      sync_(CardSyncDeps{api_.get(), &services.clock, islandCardAccess(inbox.groups()), [] { return QRandomGenerator::global()->generateDouble(); },
                         isDefinitiveCardError, isIslandCapabilityError}),
      presenter_(sync_, services.router, services.toasts, services.locale) {}

void CardsFeature::mount() {
    if (mounted_)
        return;
    mounted_ = true;
    changed_ = realtime_.onEvent(u"card.changed"_s, [this](const QJsonValue &data, const WsEnvelope &) {
        QStringList deps;
        for (const QJsonValue &dep : data.toObject().value(u"deps"_s).toArray()) {
            if (dep.isString())
                deps.append(dep.toString());
        }
        // A payload without usable deps invalidates nothing.
        if (!deps.isEmpty())
            sync_.invalidateDeps(deps);
    });
    status_ = realtime_.subscribeStatus([this](RealtimeStatus status) { onStatus(status); });
    connect(&activity_, &AppActivity::activeChanged, this, [this](bool active) {
        if (active)
            sync_.invalidateAll(CardSync::Invalidation::Foreground);
    });
    connect(&auth_, &AuthStore::changed, this, &CardsFeature::followAuth);
    // The signal tells of later changes; a user already signed in is picked up by this call.
    followAuth();
}

// Back to "ready" from anything but "ready" or "stale": what the line
// missed meanwhile may have changed any card.
void CardsFeature::onStatus(RealtimeStatus status) {
    const RealtimeStatus before = std::exchange(lastStatus_, status);
    // Ready, Stale, Ready refreshes nothing. The first Ready seen does, as lastStatus_ begins at
    // Idle.
    if (status == RealtimeStatus::Ready && before != RealtimeStatus::Ready && before != RealtimeStatus::Stale)
        sync_.invalidateAll(CardSync::Invalidation::Reconnect);
}

void CardsFeature::followAuth() {
    const QString user = auth_.status() == AuthStore::Status::Authed ? auth_.userNo() : QString();
    // Loading keeps the current user, so checking the same session again drops no cards.
    if (auth_.status() == AuthStore::Status::Loading || user == user_)
        return;
    user_ = user;
    sync_.reset();
    presenter_.clear();
}

} // namespace plix::app
