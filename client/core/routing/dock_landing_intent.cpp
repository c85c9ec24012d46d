#include "core/routing/dock_landing_intent.h"

#include "core/time/clock.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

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

std::optional<QString> optionalText(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<DockLanding> readStored(const QJsonObject &object) {
    if (!object.value(u"at"_s).isDouble())
        return std::nullopt;
    DockLanding landing{object.value(u"page"_s).toString(),
                        object.value(u"dockId"_s).toString(),
                        optionalText(object, u"topicId"_s),
                        optionalText(object, u"share"_s),
                        object.value(u"source"_s).toString(),
                        qint64(object.value(u"at"_s).toDouble())};
    if (!isWellFormed(landing))
        return std::nullopt;
    return landing;
}

} // namespace

std::optional<bool> marketDockLanding(Market market) {
    return hasDocks(market) ? std::nullopt : std::optional(false);
}

DockLandingIntentStore::DockLandingIntentStore(KeyValueStore &kv, Clock &clock, std::function<bool()> enabled)
    : clock_(clock), enabled_(std::move(enabled)), slot_(kv, kDockLandingKey) {}

bool DockLandingIntentStore::stash(DockLanding landing) {
    if (!enabled_ || !enabled_() || !isWellFormed(landing))
        return false;
    ++changes_;
    landing.at = clock_.wallMs();
    pending_ = landing;
    slot_.write({{u"page"_s, landing.page},
                 {u"dockId"_s, landing.dockId},
                 {u"topicId"_s, orNull(landing.topicId)},
                 {u"share"_s, orNull(landing.share)},
                 {u"source"_s, landing.source},
                 {u"at"_s, landing.at}});
    return true;
}

bool DockLandingIntentStore::isValid(const DockLanding &landing) const {
    return isFreshIntent(landing.at, clock_.wallMs());
}

std::optional<DockLanding> DockLandingIntentStore::consume() {
    ++changes_;
    auto taken = std::exchange(pending_, std::nullopt);
    slot_.remove();
    if (!taken || !isValid(*taken) || !enabled_ || !enabled_())
        return std::nullopt;
    return taken;
}

QCoro::Task<> DockLandingIntentStore::hydrate() {
    const quint64 before = changes_;
    auto read = slot_.read();
    const std::optional<QJsonObject> stored = co_await std::move(read);
    if (!stored || changes_ != before || pending_)
        co_return;
    const auto candidate = readStored(*stored);
    if (candidate && isValid(*candidate) && enabled_ && enabled_()) {
        pending_ = candidate;
        co_return;
    }
    slot_.remove();
}

} // namespace plix
