/*
 * Holds one dock landing between the moment a link is stashed and the moment it is consumed.
 * stash() checks the fields, stamps the time and hands both the record and its JSON form to the
 * stored intent; consume() takes it back and tests freshness and the enabled switch again, as
 * either may have changed meanwhile. Records read from storage pass the same patterns as new ones.
 */
#include "core/routing/dock_landing_intent.h"

#include "core/time/clock.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// A lowercase letter first, then up to 31 more letters, underscores or hyphens: "post" passes,
// "Post" does not.
bool isName(const QString &text) {
    static const QRegularExpression pattern(u"^[a-z][a-z_-]{0,31}$"_s);
    return pattern.match(text).hasMatch();
}

bool isId(const QString &text) {
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    return pattern.match(text).hasMatch();
}

bool isWellFormed(const DockLanding &landing) {
    return isName(landing.page) && isId(landing.dockId) && (!landing.topicId || isId(*landing.topicId)) &&
           (!landing.share || isId(*landing.share)) && isName(landing.source);
}

QJsonValue orNull(const std::optional<QString> &value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// A value of another type counts as absent here and does not reject the record.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<DockLanding> readStored(const QJsonObject &object) {
    // Without this test a missing time would read as 0, the epoch, instead of refusing the record.
    if (!object.value(u"at"_s).isDouble())
        return std::nullopt;
    DockLanding landing{object.value(u"page"_s).toString(),
                        object.value(u"dockId"_s).toString(),
                        optionalText(object, u"topicId"_s),
                        optionalText(object, u"share"_s),
                        object.value(u"source"_s).toString(),
                        qint64(object.value(u"at"_s).toDouble())};
    // Missing required texts arrive here as empty strings and fail, since both patterns want at
    // least one character.
    if (!isWellFormed(landing))
        return std::nullopt;
    return landing;
}

} // namespace

std::optional<bool> marketDockLanding(Market market) {
    return hasDocks(market) ? std::nullopt : std::optional(false);
}

// The predicate captures `this`, so the store must stay at one address. `clock_` and `enabled_`
// are declared before `stored_` and are therefore ready when it is built.
DockLandingIntentStore::DockLandingIntentStore(KeyValueStore &kv, Clock &clock, std::function<bool()> enabled)
    : clock_(clock), enabled_(std::move(enabled)),
      stored_(kv, kDockLandingKey, readStored,
              [this](const DockLanding &landing) { return isValid(landing) && this->enabled(); }) {}

bool DockLandingIntentStore::stash(DockLanding landing) {
    if (!enabled() || !isWellFormed(landing))
        return false;
    // Replaces whatever time the caller had set, so age counts from the stash.
    landing.at = clock_.wallMs();
    const QJsonObject stored{{u"page"_s, landing.page},
                             {u"dockId"_s, landing.dockId},
                             {u"topicId"_s, orNull(landing.topicId)},
                             {u"share"_s, orNull(landing.share)},
                             {u"source"_s, landing.source},
                             {u"at"_s, landing.at}};
    stored_.keep(std::move(landing), stored);
    return true;
}

bool DockLandingIntentStore::isValid(const DockLanding &landing) const {
    return isFreshIntent(landing.at, clock_.wallMs());
}

std::optional<DockLanding> DockLandingIntentStore::consume() {
    // Taken before the checks: a landing that fails them is not put back.
    auto taken = stored_.take();
    if (!taken || !isValid(*taken) || !enabled())
        return std::nullopt;
    return taken;
}

} // namespace plix
