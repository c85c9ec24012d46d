/*
 * Holds one group invite until it can be followed, in memory and as a JSON object in the key-value
 * store. stash() checks the invite, stamps it with the wall time and hands both forms to stored_;
 * consume() takes it out again. After a restart, hydration passes the stored object through
 * readStored() and isValid() before adopting it.
 */
#include "core/routing/group_invite_intent.h"

#include "core/time/clock.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

std::optional<PendingGroupInvite> readStored(const QJsonObject &object) {
    const QJsonValue token = object.value(u"token"_s);
    const QJsonValue region = object.value(u"region"_s);
    const QJsonValue at = object.value(u"at"_s);
    if (!token.isString() || !isValidGroupInviteToken(token.toString()) || !at.isDouble())
        return std::nullopt;
    const double atMs = at.toDouble();
    // The time must be whole and within 2^53 - 1, where a double holds integers exactly, so the
    // qint64 cast loses nothing; 1500.5 is refused.
    if (atMs != std::floor(atMs) || std::abs(atMs) > 9007199254740991.0)
        return std::nullopt;
    PendingGroupInvite pending{{token.toString(), std::nullopt}, qint64(atMs)};
    // An absent or null region stays unset; any other bad value rejects the whole object.
    if (region.isString() && isValidGroupInviteRegion(region.toString()))
        pending.invite.region = region.toString();
    else if (!region.isUndefined() && !region.isNull())
        return std::nullopt;
    return pending;
}

} // namespace

bool isValidGroupInviteToken(const QString &token) {
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{43}$"_s);
    return pattern.match(token).hasMatch();
}

bool isValidGroupInviteRegion(const QString &region) {
    return region == u"us"_s || region == u"cn"_s;
}

GroupInviteIntentStore::GroupInviteIntentStore(KeyValueStore &kv, Clock &clock)
    : clock_(clock), stored_(kv, kPendingGroupInviteKey, readStored,
                             [this](const PendingGroupInvite &pending) { return isValid(pending); }) {}

bool GroupInviteIntentStore::stash(const GroupInvite &invite, const QString &source) {
    if (!isValidGroupInviteToken(invite.token) || (invite.region && !isValidGroupInviteRegion(*invite.region)))
        return false;
    if (source == u"clipboard"_s && lastConsumedToken_ == invite.token)
        return false;
    const PendingGroupInvite pending{invite, clock_.wallMs()};
    QJsonObject stored{{u"token"_s, invite.token}, {u"at"_s, pending.at}};
    if (invite.region)
        stored.insert(u"region"_s, *invite.region);
    stored_.keep(pending, stored);
    return true;
}

bool GroupInviteIntentStore::isValid(const PendingGroupInvite &pending) const {
    return isFreshIntent(pending.at, clock_.wallMs());
}

std::optional<GroupInvite> GroupInviteIntentStore::consume() {
    // Even with nothing pending, this keeps a hydration under way from adopting the stored invite.
    const auto taken = stored_.take();
    if (!taken)
        return std::nullopt;
    // Recorded before the age check, so a stale token is also refused from the clipboard
    // afterwards.
    lastConsumedToken_ = taken->invite.token;
    if (!isValid(*taken))
        return std::nullopt;
    return taken->invite;
}

} // namespace plix
