/*
 * Loads the user's islands, merges them with what is already known, and tells listeners about the
 * result. Callers join a shared Flight, and drive() runs its passes: fetch, parse, read the stored
 * ownership, apply, save. Each await may outlive the store, the user or an invalidation, so the
 * generation counter and user number taken at the start of a pass are compared again before
 * results are applied. applyLoad() changes the list state in one go, without suspending, and then
 * signals.
 */
#include "core/inbox/group_list_store.h"

#include "core/http/http_client.h"
#include "core/inbox/inbox_rules.h"
#include "core/inbox/ownership_json.h"
#include "core/schema/array_in_parts.h"
#include "core/schema/parse.h"
#include "core/session/space_cards.h"
#include "core/storage/key_value_store.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace plix {

// One load as its waiters see it. It may take several passes, but `result` is settled by the
// outcome of the last one.
struct GroupListStore::Flight {
    Deferred<QList<GroupSummary>> result;
    bool again = false;
    // The next pass may take a current answer: no caller waits for a newer one.
    bool shareNext = false;
};

// Shared between listeners_, the copy publish() walks and the subscription, so emptying `call`
// silences the entry in all of them.
struct GroupListStore::Listener {
    std::function<void(const IslandCardsUpdate &)> call;
};

QString islandOwnershipKey(const QString &userNo) {
    return u"island-ownership:"_s + userNo;
}

GroupListStore::GroupListStore(HttpClient &http, KeyValueStore &storage, std::function<QString()> currentUserNo,
                               std::function<bool()> includeArchived, QThreadPool *readPool, QObject *parent)
    : QObject(parent), http_(http), storage_(storage), currentUserNo_(std::move(currentUserNo)),
      includeArchived_(std::move(includeArchived)), readPool_(readPool) {}

GroupListStore::~GroupListStore() {
    if (flight_)
        flight_->result.reject(AbortError());
}

std::optional<ConversationNotificationSettings> GroupListStore::notificationSettingsOf(const QString &id) const {
    const auto it = notificationSettings_.constFind(id);
    return it == notificationSettings_.constEnd() ? std::nullopt : std::make_optional(*it);
}

std::optional<qint64> GroupListStore::notificationSnapshotVersion(const QString &id) const {
    const auto it = notificationSnapshotVersions_.constFind(id);
    return it == notificationSnapshotVersions_.constEnd() ? std::nullopt : std::make_optional(*it);
}

QCoro::Task<QList<GroupSummary>> GroupListStore::ensureGroups() {
    // While a load runs, the list in hand is not returned: the caller joins the load and gets its
    // outcome, even a failure.
    if (groups_ && !flight_) {
        auto copy = *groups_;
        co_return copy;
    }
    auto task = startOrJoin(ReadFreshness::Current);
    co_return co_await std::move(task);
}

QCoro::Task<QList<GroupSummary>> GroupListStore::refreshGroups(ReadFreshness need) {
    return startOrJoin(need);
}

QCoro::Task<> GroupListStore::settled() {
    if (!flight_)
        co_return;
    try {
        auto task = wait(flight_);
        co_await std::move(task);
    } catch (...) {
    }
}

QCoro::Task<QList<GroupSummary>> GroupListStore::startOrJoin(ReadFreshness need) {
    if (flight_) {
        // A pass under way may have been answered before the change the caller wants to see, so
        // Newer asks for another. The flag is only ever turned on here: a Current caller joining
        // later does not cancel it.
        flight_->again = flight_->again || need == ReadFreshness::Newer;
        return wait(flight_);
    }
    auto flight = std::make_shared<Flight>();
    flight->shareNext = need == ReadFreshness::Current;
    // Set before drive() starts, because drive() runs at once up to its first suspension and may
    // even finish there, clearing flight_ itself.
    flight_ = flight;
    fetched_ = true;
    // Held by its waiters; a load that settles at once has already cleared flight_.
    [[maybe_unused]] auto running = drive(QPointer<GroupListStore>(this), flight);
    return wait(flight);
}

// The parameter keeps the flight alive in the coroutine while it waits, even after flight_ has
// been reset.
QCoro::Task<QList<GroupSummary>> GroupListStore::wait(std::shared_ptr<Flight> flight) {
    co_return co_await flight->result;
}

QCoro::Task<QHash<QString, QString>> GroupListStore::readOwnership(QString userNo) {
    QHash<QString, QString> persisted;
    try {
        auto read = storage_.get(islandOwnershipKey(userNo));
        const std::optional<QString> text = co_await std::move(read);
        if (text)
            persisted = readOwnershipJson(*text);
    } catch (const StorageError &) {
        // The in-memory map stands in.
    }
    co_return persisted;
}

// Static, with a guarded pointer, because the store can be destroyed during any await. A failed
// pass does not end the loop when another was asked for, and a later success wipes its error. The
// reverse holds too: if the first pass succeeds and the second fails, the waiters get the error.
QCoro::Task<> GroupListStore::drive(QPointer<GroupListStore> self, std::shared_ptr<Flight> flight) {
    std::optional<QList<GroupSummary>> last;
    std::exception_ptr lastError;
    while (self) {
        // Cleared before the request goes out, so a Newer call from here on counts for the next
        // pass. Three such calls during one pass still cause a single extra pass.
        flight->again = false;
        const quint64 generation = self->generation_;
        const QString userNo = self->currentUserNo_();
        // Catches a change of user even when nobody called invalidate().
        const auto stale = [&] { return !self || self->generation_ != generation || self->currentUserNo_() != userNo; };
        try {
            RequestOptions options;
            options.query = {{u"avatarScope"_s, u"global"_s}};
            // True for the first pass at most. A repeated pass exists because somebody asked for
            // newer data, so it must not share an earlier answer.
            options.shareLatest = std::exchange(flight->shareNext, false);
            if (self->includeArchived_ && self->includeArchived_())
                options.query.set(u"includeArchived"_s, u"true"_s);
            auto call = self->http_.get(u"/api/spaces"_s, std::move(options));
            const QJsonValue data = co_await std::move(call);
            if (stale())
                throw ScopeChangedError();
            QList<IslandListCard> cards;
            // A null answer counts as an empty list and replaces the groups; it is not a failure.
            if (!data.isNull())
                cards = schema::parse(
                    data,
                    [pool = self->readPool_](const QJsonValue &array) {
                        return schema::readArrayInParts(pool, keptIslandCards(array), readIslandListCard);
                    },
                    "data");
            auto ownershipRead = self->readOwnership(userNo);
            const QHash<QString, QString> persisted = co_await std::move(ownershipRead);
            // The storage read suspended once more, so the scope is checked again before any
            // member changes.
            if (stale())
                throw ScopeChangedError();
            QHash<QString, QString> ownership = persisted;
            // Later layers win: stored, then in memory, then the fresh cards. A conversation
            // stored under island A, registered under B and listed under C ends up with C. One
            // that the answer lacks keeps its earlier owner.
            for (auto it = self->ownership_.constBegin(); it != self->ownership_.constEnd(); ++it)
                ownership.insert(it.key(), it.value());
            QList<GroupSummary> summaries;
            self->applyLoad(std::move(cards), summaries);
            ownership.reserve(ownership.size() + 2 * summaries.size());
            for (const GroupSummary &g : summaries) {
                ownership.insert(g.conversationId, g.spaceNo);
                if (g.directAi)
                    ownership.insert(g.directAi->conversationId, g.spaceNo);
            }
            self->ownership_ = ownership;
            // Compared with what storage held, not with the old ownership_, so a write that failed
            // is tried again by the next load and an unchanged map costs no write.
            if (ownership != persisted) {
                try {
                    auto write = self->storage_.set(islandOwnershipKey(userNo), ownershipJson(ownership));
                    co_await std::move(write);
                } catch (const StorageError &) {
                }
            }
            last = std::move(summaries);
            lastError = nullptr;
        } catch (...) {
            lastError = std::current_exception();
            // Only a failed first load is shown as an error. After one success, a failed refresh
            // reaches its waiters, while the old list stays and error() remains false.
            if (self && !stale() && !userNo.isEmpty() && !self->everLoaded_ && !self->error_) {
                self->error_ = true;
                self->failure_ = lastError;
                emit self->changed();
            }
        }
        if (!self || stale() || !flight->again)
            break;
    }
    // After an invalidate(), flight_ may already hold a newer load, which must stay. Clearing
    // comes before settling, so a resumed waiter can start a new load instead of joining this
    // finished one.
    if (self && self->flight_ == flight)
        self->flight_.reset();
    if (!lastError && last)
        flight->result.resolve(*last);
    else
        flight->result.reject(lastError ? lastError : std::make_exception_ptr(AbortError()));
}

void GroupListStore::applyLoad(QList<IslandListCard> cards, QList<GroupSummary> &summaries) {
    QList<CapabilityChange> changes;
    QHash<QString, QJsonObject> snapshots;
    snapshots.reserve(cards.size());
    summaries.reserve(cards.size());
    QJsonArray answered;
    for (IslandListCard &fresh : cards) {
        answered.append(fresh.card);
        const auto known = capabilityCards_.constFind(fresh.spaceNo);
        // An island seen for the first time has nothing to merge with and reports no capability
        // change.
        if (known == capabilityCards_.constEnd()) {
            snapshots.insert(fresh.spaceNo, fresh.card);
            if (fresh.summary)
                summaries.append(std::move(*fresh.summary));
            continue;
        }
        const QJsonObject merged = mergeIslandCapabilities(*known, fresh.card);
        const QJsonValue before = known->value(u"capabilitiesVersion"_s);
        const QJsonValue after = merged.value(u"capabilitiesVersion"_s);
        // Compared as JSON values, so a version that appears also counts: from absent to 4 gives
        // previous empty and current 4.
        if (before != after) {
            const auto version = [](const QJsonValue &v) {
                return v.isDouble() ? std::make_optional(qint64(v.toDouble())) : std::nullopt;
            };
            changes.append({fresh.spaceNo, version(before), version(after)});
        }
        snapshots.insert(fresh.spaceNo, merged);
        // Read again only when the known capabilities stood against older ones.
        if (auto summary = merged == fresh.card ? std::move(fresh.summary) : projectGroupSummary(merged))
            summaries.append(std::move(*summary));
    }
    // Replaced as a whole, so an island missing from this answer loses its snapshot and counts as
    // new if it returns. It must wait until after the loop, since `known` points into the old map.
    capabilityCards_ = snapshots;
    notificationSnapshotVersions_.reserve(summaries.size());
    notificationSettings_.reserve(summaries.size());
    int active = 0;
    for (GroupSummary &g : summaries) {
        // Archived islands stay in the list but are not counted: five summaries with two archived
        // give a count of 3.
        active += g.isArchived() ? 0 : 1;
        if (g.notificationSettings) {
            // Keeps the version of the answer itself, apart from the settings below, which are
            // merged with those already held.
            notificationSnapshotVersions_.insert(g.conversationId, g.notificationSettings->version);
            const auto merged = mergeConversationNotificationSettings(notificationSettingsOf(g.conversationId),
                                                                      g.notificationSettings);
            notificationSettings_.insert(g.conversationId, *merged);
            g.notificationSettings = merged;
        }
    }
    groups_ = summaries;
    groupCount_ = active;
    error_ = false;
    failure_ = nullptr;
    everLoaded_ = true;
    emit changed();
    publish({summaries, changes, std::move(answered)});
}

void GroupListStore::publish(const IslandCardsUpdate &update) {
    // A listener may subscribe or unsubscribe while it is called, which would upset a walk over
    // listeners_ itself.
    const auto copy = listeners_;
    for (const auto &listener : copy) {
        if (listener->call)
            listener->call(update);
    }
}

void GroupListStore::invalidate(bool clearOwnership) {
    ++generation_;
    groups_.reset();
    groupCount_ = 0;
    fetched_ = false;
    error_ = false;
    failure_ = nullptr;
    everLoaded_ = false;
    notificationSettings_.clear();
    notificationSnapshotVersions_.clear();
    // Otherwise both maps survive, so ownerOf() still answers and the next load can report
    // capability changes against the old snapshots.
    if (clearOwnership) {
        ownership_.clear();
        capabilityCards_.clear();
    }
    if (flight_) {
        // Waiters learn of it now, not when the request returns. The old drive() finds itself
        // stale later and leaves the new state alone.
        flight_->result.reject(ScopeChangedError());
        flight_.reset();
    }
    emit changed();
}

void GroupListStore::registerConversation(const QString &conversationId, const QString &spaceNo) {
    ownership_.insert(conversationId, spaceNo);
}

void GroupListStore::forgetConversation(const QString &conversationId) {
    ownership_.remove(conversationId);
}

void GroupListStore::applyNotificationSettings(const QString &conversationId,
                                               const ConversationNotificationSettings &settings) {
    const auto merged = mergeConversationNotificationSettings(notificationSettingsOf(conversationId), settings);
    // Settings that change nothing after the merge cause no signal.
    if (notificationSettingsOf(conversationId) == merged)
        return;
    notificationSettings_.insert(conversationId, *merged);
    if (groups_) {
        for (GroupSummary &g : *groups_) {
            if (g.conversationId == conversationId)
                g.notificationSettings = merged;
        }
    }
    emit changed();
}

// The id may name the group conversation or the private AI chat, and only the matching count is
// cleared. No changed() is emitted.
void GroupListStore::zeroUnread(const QString &conversationId) {
    if (!groups_)
        return;
    for (GroupSummary &g : *groups_) {
        if (g.conversationId == conversationId)
            g.unreadCount = 0;
        else if (g.directAi && g.directAi->conversationId == conversationId)
            g.directAi->unreadCount = 0;
    }
}

Subscription GroupListStore::subscribeCardsUpdated(std::function<void(const IslandCardsUpdate &)> listener) {
    auto entry = std::make_shared<Listener>(Listener{std::move(listener)});
    listeners_.push_back(entry);
    QPointer<GroupListStore> self(this);
    // Holds the entry itself, so it can be ended after the store is gone. Emptying `call` also
    // stops a publish() already walking its copy from calling this listener.
    return Subscription([self, entry] {
        entry->call = nullptr;
        if (self)
            std::erase(self->listeners_, entry);
    });
}

} // namespace plix
