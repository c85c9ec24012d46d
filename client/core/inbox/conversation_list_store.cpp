/*
 * Turns lists of groups into sorted rows and reports the difference from the rows on show as
 * insert, move, remove and change steps. A list from the service passes applyResult, which drops
 * it when the generation or user has changed since the read began, then applyRows and applyList; a
 * kept list goes straight to applyRows. Edits such as messages and renames go through updateRow,
 * which changes one row in place and moves it. Coroutines note generation_ and the user before
 * awaiting and compare them afterwards, so reset() cuts off reads still running.
 */
#include "core/inbox/conversation_list_store.h"

#include "core/errors/error.h"
#include "core/inbox/inbox_row_observer.h"
#include "core/inbox/relocating_move.h"
#include "core/time/clock.h"

#include <QtCore/QSet>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qint64 kSessionSpacesRefreshGapMs = 30'000;

// An unset callback gives a null string, so the user comparisons after an await then match and
// only the generation tells a stale result.
QString currentUser(const ConversationListDeps &deps) {
    return deps.currentUserNo ? deps.currentUserNo() : QString();
}

} // namespace

ConversationListStore::ConversationListStore(ConversationListDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)) {
    Q_ASSERT(deps_.groups && deps_.clock);
    // Generation and user are read at the moment of the update, so applyResult's check passes and
    // only the status decides whether the list is taken.
    cardsUpdated_ = deps_.groups->subscribeCardsUpdated([this](const IslandCardsUpdate &update) {
        if (status_ == ConversationListStatus::Error)
            leaveErrorWith(generation_, currentUser(deps_), update.groups);
    });
}

void ConversationListStore::leaveErrorWith(quint64 generation, const QString &userNo,
                                           const QList<GroupSummary> &list) {
    if (status_ == ConversationListStatus::Error && applyResult(generation, userNo, list))
        setStatus(ConversationListStatus::Ready);
}

ConversationListStore::~ConversationListStore() = default;

// before() sorts archived rows last, so activeCount_ is also the index of the first archived one.
// With 7 rows and activeCount_ 5, this copies rows 0 to 4 and archivedGroups() rows 5 and 6.
QList<GroupSummary> ConversationListStore::groups() const {
    QList<GroupSummary> out;
    out.reserve(activeCount_);
    for (int i = 0; i < activeCount_; ++i)
        out.append(entries_[i].group);
    return out;
}

QList<GroupSummary> ConversationListStore::archivedGroups() const {
    QList<GroupSummary> out;
    for (int i = activeCount_; i < entries_.size(); ++i)
        out.append(entries_[i].group);
    return out;
}

std::optional<UnreadSnapshot> ConversationListStore::unreadSnapshot(const QString &conversationId) const {
    const auto it = unreadSnapshots_.constFind(conversationId);
    return it == unreadSnapshots_.constEnd() ? std::nullopt : std::make_optional(*it);
}

// The result does not tell which of the two ids matched. Callers that pick a field compare
// g.conversationId again; when it differs, directAi is known to be set and can be dereferenced.
int ConversationListStore::rowOf(const QString &conversationId) const {
    for (int i = 0; i < entries_.size(); ++i) {
        const GroupSummary &g = entries_[i].group;
        if (g.conversationId == conversationId || (g.directAi && g.directAi->conversationId == conversationId))
            return i;
    }
    return -1;
}

int ConversationListStore::rowOfSpace(const QString &spaceNo) const {
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].group.spaceNo == spaceNo)
            return i;
    }
    return -1;
}

// Only active islands are passed on, so unread messages of archived ones are left out.
qint64 ConversationListStore::totalUnread(qint64 companionUnread) const {
    return computeTotalUnread(groups(), companionUnread, deps_.clock->wallMs());
}

// `need` matters only for a refresh; ensureGroups takes no freshness.
QCoro::Task<QList<GroupSummary>> ConversationListStore::fetch(bool ensure, ReadFreshness need) {
    return ensure ? deps_.groups->ensureGroups() : deps_.groups->refreshGroups(need);
}

// The service read starts first, kept rows are drawn while it runs, and the answer then replaces
// them. When the read fails, rows on show or a kept list still end in Ready; Error is left for a
// list with nothing to show.
QCoro::Task<> ConversationListStore::load() {
    const quint64 generation = generation_;
    const QString userNo = currentUser(deps_);
    QPointer<ConversationListStore> self(this);
    setStatus(ConversationListStatus::Loading);
    std::exception_ptr failure;
    try {
        auto task = fetch(true);
        // The lambda refers to `task` itself, which works because showKeptList is awaited here
        // before `task` is moved from.
        if (deps_.keptList && entries_.isEmpty() && !task.isReady()) {
            auto showing = showKeptList(generation, userNo, [&task] { return task.isReady(); });
            co_await std::move(showing);
        }
        const QList<GroupSummary> list = co_await std::move(task);
        if (self && self->applyResult(generation, userNo, list))
            self->setStatus(ConversationListStatus::Ready);
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is stored and the
        // fallback runs after it.
        failure = std::current_exception();
    }
    // Without a failure the answer was handled above. After a reset or a change of user the status
    // belongs to the newer state and is left as it is.
    if (!failure || !self || self->generation_ != generation || currentUser(self->deps_) != userNo)
        co_return;
    // Offline: the account's kept list is more use than an error, and the
    // next sync replaces it.
    if ((self->entries_.isEmpty() || self->onlyKeptHead_) && self->deps_.keptList) {
        auto reading = self->deps_.keptList();
        const std::optional<QList<GroupSummary>> kept = co_await std::move(reading);
        if (!self || self->generation_ != generation || currentUser(self->deps_) != userNo)
            co_return;
        // The rows are checked again because another read, such as syncLatest, may have filled
        // them during the await, and those rows are newer.
        if (kept && !kept->isEmpty() && (self->entries_.isEmpty() || self->onlyKeptHead_)) {
            self->applyRows(*kept);
            self->onlyKeptHead_ = false;
        }
    }
    if (!self->entries_.isEmpty()) {
        self->setStatus(ConversationListStatus::Ready);
        co_return;
    }
    // Set before setStatus, whose signal may lead a listener to read failure().
    self->failure_ = failure;
    self->setStatus(ConversationListStatus::Error, describeError(failure).message);
}

// There is no try block, so a failed read leaves through the co_await before the rows or the
// status are touched.
QCoro::Task<> ConversationListStore::refresh() {
    const quint64 generation = generation_;
    const QString userNo = currentUser(deps_);
    QPointer<ConversationListStore> self(this);
    auto task = fetch(false);
    const QList<GroupSummary> list = co_await std::move(task);
    if (self && self->applyResult(generation, userNo, list))
        self->setStatus(ConversationListStatus::Ready);
}

QCoro::Task<bool> ConversationListStore::syncLatest(ReadFreshness need) {
    const quint64 generation = generation_;
    const QString userNo = currentUser(deps_);
    QPointer<ConversationListStore> self(this);
    try {
        auto task = fetch(false, need);
        const QList<GroupSummary> list = co_await std::move(task);
        if (!self)
            co_return false;
        // The status is read after the await, since a load may have failed or recovered meanwhile.
        // In Error the result says whether the list became Ready; otherwise it says whether the
        // new list was applied.
        if (self->status_ == ConversationListStatus::Error) {
            self->leaveErrorWith(generation, userNo, list);
            co_return self->status_ == ConversationListStatus::Ready;
        }
        co_return self->applyResult(generation, userNo, list);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> ConversationListStore::showKeptList(quint64 generation, QString userNo,
                                                 std::function<bool()> answered) {
    QPointer<ConversationListStore> self(this);
    // Catches a list applied by another read, which answered() cannot see because it watches only
    // load()'s own task.
    const quint64 answers = answers_;
    // The service's answer, when it came first, is newer than anything kept.
    const auto unanswered = [&] {
        return self && !answered() && self->answers_ == answers && self->generation_ == generation &&
               currentUser(self->deps_) == userNo;
    };
    std::optional<quint64> editsShown; // the rows as the head left them
    if (deps_.keptHead) {
        auto heading = deps_.keptHead();
        const std::optional<QList<GroupSummary>> head = co_await std::move(heading);
        if (!unanswered())
            co_return;
        if (head && !head->isEmpty() && self->entries_.isEmpty()) {
            self->applyRows(*head);
            self->onlyKeptHead_ = true;
            self->setStatus(ConversationListStatus::Ready);
            // A later row edit raises edits_, and drawing the full kept list would undo it. If the
            // head left edits_ at 4 and a message makes it 5, the check below returns and the
            // head's rows stay until the service answers.
            editsShown = self->edits_;
        }
    }
    auto reading = self->deps_.keptList();
    const std::optional<QList<GroupSummary>> kept = co_await std::move(reading);
    if (!kept || !unanswered())
        co_return;
    // Nothing else has changed the rows meanwhile: they are the head's or none.
    if (editsShown ? !self->onlyKeptHead_ || self->edits_ != *editsShown : !self->entries_.isEmpty())
        co_return;
    self->applyRows(*kept);
    self->onlyKeptHead_ = false;
    self->setStatus(ConversationListStatus::Ready);
}

void ConversationListStore::applyRows(const QList<GroupSummary> &list) {
    QList<InboxEntry> next;
    next.reserve(list.size());
    for (int i = 0; i < list.size(); ++i)
        next.append(makeEntry(list[i], i));
    applyList(std::move(next));
}

// False means the list belongs to a past generation or user and nothing was touched, so callers
// leave the status alone. The rows have to be in place before checkSessionSpaces, which walks the
// active ones.
bool ConversationListStore::applyResult(quint64 generation, const QString &userNo, const QList<GroupSummary> &list) {
    if (generation != generation_ || currentUser(deps_) != userNo)
        return false;
    // Tells a showKeptList still waiting that its kept rows are now out of date.
    ++answers_;
    onlyKeptHead_ = false;
    applyRows(list);
    settleBaselines();
    checkSessionSpaces();
    return true;
}

// An archived group is not pinned whatever isPinned says. localBumps_ is passed in again for each
// new list, so local bumps are not forgotten when the service answers.
InboxEntry ConversationListStore::makeEntry(const GroupSummary &group, int serverIndex) const {
    return {.group = group,
            .activityMs = activityTimeMs(group, localBumps_),
            .pinned = !group.isArchived() && deps_.isPinned && deps_.isPinned(group.conversationId),
            .serverIndex = serverIndex};
}

// A pinned row with activity 100 goes before an unpinned one with 900, and among unpinned rows 900
// goes before 500. Archived rows compare by server index alone. Server indexes differ within one
// list, so no two rows tie and the unstable std::sort still gives one fixed order.
bool ConversationListStore::before(const InboxEntry &a, const InboxEntry &b) const {
    const bool aArchived = a.group.isArchived(), bArchived = b.group.isArchived();
    if (aArchived != bArchived)
        return bArchived;
    if (!aArchived) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (a.activityMs != b.activityMs)
            return a.activityMs > b.activityMs;
    }
    return a.serverIndex < b.serverIndex;
}

void ConversationListStore::sortEntries(QList<InboxEntry> &entries) const {
    // Sorted as indices, then each entry moved once: entries are large, and a
    // sort's swaps would move each of them many times.
    const QList<InboxEntry> &read = entries;
    std::vector<int> order(std::size_t(read.size()));
    std::iota(order.begin(), order.end(), 0);
    // Compares through the const reference, since indexing a non-const QList checks for shared
    // data on each access.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return before(read[a], read[b]); });
    QList<InboxEntry> sorted;
    sorted.reserve(read.size());
    for (const int i : order)
        sorted.append(std::move(entries[i]));
    entries = std::move(sorted);
}

// Edits entries_ into `next`, matching rows by conversation id, which must be unique within a
// list. After the removals, the walk keeps rows 0 to i - 1 equal to `next` and inserts or moves up
// what belongs at i. From A B C D to C A E: D and B are removed, C moves from 1 to 0, A stays and
// E is inserted at 2.
void ConversationListStore::applyList(QList<InboxEntry> next) {
    sortEntries(next);
    bool touched = false;
    // A first load has nothing to remove.
    QSet<QString> wanted;
    if (!entries_.isEmpty()) {
        wanted.reserve(next.size());
        for (const InboxEntry &e : next)
            wanted.insert(e.group.conversationId);
    }
    // Removals, as runs from the end so earlier row numbers stay valid.
    for (int i = int(entries_.size()) - 1; i >= 0;) {
        if (wanted.contains(entries_[i].group.conversationId)) {
            --i;
            continue;
        }
        // Extends the run over unwanted neighbours so that one begin/end pair covers it: with rows
        // 3 to 5 unwanted, `first` ends at 3 and the scan goes on at 2. An empty `next` removes
        // the whole list in one run.
        int first = i;
        while (first > 0 && !wanted.contains(entries_[first - 1].group.conversationId))
            --first;
        if (observer_)
            observer_->beginRemoveRows(first, i);
        entries_.remove(first, i - first + 1);
        if (observer_)
            observer_->endRemoveRows();
        touched = true;
        i = first - 1;
    }
    QSet<QString> present;
    present.reserve(entries_.size());
    for (const InboxEntry &e : entries_)
        present.insert(e.group.conversationId);
    for (int i = 0; i < next.size();) {
        const QString &key = next[i].group.conversationId;
        if (!present.contains(key)) {
            int last = i;
            while (last + 1 < next.size() && !present.contains(next[last + 1].group.conversationId))
                ++last;
            if (observer_)
                observer_->beginInsertRows(i, last);
            // With no rows yet, i is 0 and the run covers the whole of `next`. The move leaves
            // nothing in `next` to walk, hence the break.
            if (entries_.isEmpty() && last + 1 == next.size()) {
                entries_ = std::move(next); // a first load: every row at once
                if (observer_)
                    observer_->endInsertRows();
                touched = true;
                break;
            }
            entries_.reserve(next.size());
            for (int k = i; k <= last; ++k)
                entries_.insert(k, std::move(next[k]));
            if (observer_)
                observer_->endInsertRows();
            touched = true;
            i = last + 1;
            continue;
        }
        if (entries_[i].group.conversationId != key) {
            // The key is in `present` and the rows before i are settled, so it must be further
            // down and the search needs no bound.
            int from = i + 1;
            while (entries_[from].group.conversationId != key)
                ++from;
            if (observer_)
                observer_->beginMoveRow(from, i);
            relocatingMove(entries_, from, i);
            if (observer_)
                observer_->endMoveRow();
            touched = true;
        }
        InboxEntry &current = entries_[i];
        // The pin flag is shown on the row too.
        const bool same = current.group == next[i].group && current.pinned == next[i].pinned;
        // The order keys are taken over even when the row looks the same, because reposition
        // compares them later. A new activity time or server index alone is not reported to the
        // observer.
        current.activityMs = next[i].activityMs;
        current.pinned = next[i].pinned;
        current.serverIndex = next[i].serverIndex;
        if (!same) {
            current.group = next[i].group;
            if (observer_)
                observer_->rowChanged(i);
            touched = true;
        }
        ++i;
    }
    // Recounted before the signal, so a slot that calls groups() gets the new split.
    activeCount_ = int(std::count_if(entries_.cbegin(), entries_.cend(),
                                     [](const InboxEntry &e) { return !e.group.isArchived(); }));
    if (touched)
        emit changed();
}

// A row of -1 is ignored, so callers can pass rowOf's result directly. `change` returns whether it
// altered anything; on false no signal goes out. activeCount_ is not recounted, so a change must
// not archive or unarchive the group.
void ConversationListStore::updateRow(int row, const std::function<bool(GroupSummary &)> &change) {
    if (row < 0 || row >= entries_.size())
        return;
    InboxEntry &entry = entries_[row];
    if (!change(entry.group))
        return;
    ++edits_;
    entry.activityMs = activityTimeMs(entry.group, localBumps_);
    // Uses the old index, so it has to come before reposition moves the row.
    if (observer_)
        observer_->rowChanged(row);
    reposition(row);
    emit changed();
}

// Expects the other rows to be in order, so at most one of the loops moves `to`, which is the
// index the row holds after the move in either direction. If unpinned row 5 gets the newest
// activity and only rows 0 and 1 are pinned, it goes to 2.
void ConversationListStore::reposition(int row) {
    int to = row;
    while (to > 0 && before(entries_[row], entries_[to - 1]))
        --to;
    while (to + 1 < entries_.size() && before(entries_[to + 1], entries_[row]))
        ++to;
    if (to == row)
        return;
    if (observer_)
        observer_->beginMoveRow(row, to);
    relocatingMove(entries_, row, to);
    if (observer_)
        observer_->endMoveRow();
}

void ConversationListStore::applyIncomingMessage(const ImMessage &record, bool countsUnread) {
    const QString &id = record.conversationId;
    updateRow(rowOf(id), [&](GroupSummary &g) {
        const auto apply = [&](std::optional<qint64> &seq, std::optional<QString> &preview,
                               std::optional<QString> &type, std::optional<QString> &at, qint64 &unread) {
            // Keeps a repeated or late message from counting twice or bringing back an older
            // preview. With 41 held, 40 and 41 change nothing and 42 is applied; with no sequence
            // held, the message is taken.
            if (seq && *seq >= record.conversationSeq)
                return false;
            seq = record.conversationSeq;
            preview = record.displayTextPreview;
            type = record.messageType;
            // Without a received time the old one stays, though the preview still changes.
            if (record.serverReceivedAt)
                at = record.serverReceivedAt;
            if (countsUnread)
                ++unread;
            return true;
        };
        if (g.conversationId == id)
            return apply(g.lastMessageSeq, g.lastMessagePreview, g.lastMessageType, g.lastMessageAt, g.unreadCount);
        return apply(g.directAi->lastMessageSeq, g.directAi->lastMessagePreview, g.directAi->lastMessageType,
                     g.directAi->lastMessageAt, g.directAi->unreadCount);
    });
}

// The snapshot has to be taken before the count is zeroed. A repeated call finds zero and returns,
// so it does not overwrite the saved count.
void ConversationListStore::markConversationRead(const QString &conversationId) {
    const int row = rowOf(conversationId);
    if (row < 0)
        return;
    const GroupSummary &g = entries_[row].group;
    const bool isGroup = g.conversationId == conversationId;
    const qint64 count = isGroup ? g.unreadCount : g.directAi->unreadCount;
    if (count <= 0)
        return;
    unreadSnapshots_.insert(conversationId,
                            {count, isGroup ? g.lastMessageSeq : g.directAi->lastMessageSeq});
    optimisticMarkRead(conversationId);
}

// The group list store is told even when there is no row here. The exchange returns the old count,
// so a conversation already at zero causes no row change or signal.
void ConversationListStore::optimisticMarkRead(const QString &conversationId) {
    deps_.groups->zeroUnread(conversationId);
    updateRow(rowOf(conversationId), [&](GroupSummary &g) {
        qint64 &count = g.conversationId == conversationId ? g.unreadCount : g.directAi->unreadCount;
        return std::exchange(count, 0) != 0;
    });
}

// The bump is stored even without a row, for makeEntry to use once the island arrives.
void ConversationListStore::bumpLastMessageAt(const QString &conversationId) {
    localBumps_.insert(conversationId, deps_.clock->wallMs());
    // The bump changes only the order key, not what the row shows.
    const int row = rowOf(conversationId);
    if (row < 0)
        return;
    entries_[row].activityMs = activityTimeMs(entries_[row].group, localBumps_);
    reposition(row);
    emit changed();
}

// The row takes what the store holds after the change, not `settings` itself. A private AI chat's
// id leaves the row alone, while trackBaseline still runs.
void ConversationListStore::applyNotificationSettings(const QString &conversationId,
                                                      const ConversationNotificationSettings &settings) {
    const auto before = deps_.groups->notificationSettingsOf(conversationId);
    deps_.groups->applyNotificationSettings(conversationId, settings);
    const auto after = deps_.groups->notificationSettingsOf(conversationId);
    updateRow(rowOf(conversationId), [&](GroupSummary &g) {
        if (g.conversationId != conversationId || g.notificationSettings == after)
            return false;
        g.notificationSettings = after;
        return true;
    });
    trackBaseline(conversationId, before, after);
}

// Notes a settings version that a service list has to reach, if the conversation is unmuted after
// the change. It must have been muted before or have a higher version now: unmuted 3 to 4 is
// tracked, unmuted 3 to 3 is not.
void ConversationListStore::trackBaseline(const QString &conversationId,
                                          const std::optional<ConversationNotificationSettings> &before,
                                          const std::optional<ConversationNotificationSettings> &after) {
    const qint64 now = deps_.clock->wallMs();
    if (!after || isConversationMuted(after, now))
        return;
    const bool wasMuted = isConversationMuted(before, now);
    if (!wasMuted && before && after->version <= before->version)
        return;
    if (!wasMuted && !before)
        return;
    const qint64 version = after->version;
    baselinePending_.insert(conversationId, version);
    const quint64 generation = generation_;
    const QString userNo = currentUser(deps_);
    QPointer<ConversationListStore> self(this);
    // The values are parameters because a coroutine copies those into its frame, while captures
    // would live in the lambda object, which is gone once this method returns.
    [[maybe_unused]] auto follow = [](QPointer<ConversationListStore> self, quint64 generation, QString userNo,
                                      QString conversationId, qint64 version) -> QCoro::Task<> {
        auto running = self->deps_.groups->settled();
        co_await std::move(running);
        // A newer change overwrites the pending version: a follower started for 4 that finds 5
        // stops and leaves the sync to the one for 5. An entry already settled reads as -1 and
        // stops it too.
        if (!self || self->generation_ != generation || currentUser(self->deps_) != userNo ||
            self->baselinePending_.value(conversationId, -1) != version)
            co_return;
        auto sync = self->syncLatest();
        co_await std::move(sync);
    }(self, generation, userNo, conversationId, version);
}

// An entry waiting for version 5 goes when 5 or 6 is loaded, and stays at 4 or when no version is
// known.
void ConversationListStore::settleBaselines() {
    for (auto it = baselinePending_.begin(); it != baselinePending_.end();) {
        const auto loaded = deps_.groups->notificationSnapshotVersion(it.key());
        if (loaded && *loaded >= it.value())
            it = baselinePending_.erase(it);
        else
            ++it;
    }
}

void ConversationListStore::checkSessionSpaces() {
    if (!deps_.sessionGroupConversationIds || !deps_.refreshSessionSpaces)
        return;
    const QStringList known = deps_.sessionGroupConversationIds();
    bool missing = false;
    for (int i = 0; i < activeCount_ && !missing; ++i)
        missing = !known.contains(entries_[i].group.conversationId);
    const qint64 now = deps_.clock->monotonicMs();
    // The start value -1 lets the first refresh through. After one at 100000 ms, 120000 is too
    // early and 130000 is allowed. The monotonic clock keeps wall clock changes out of this.
    if (!missing || (lastSessionRefreshMs_ >= 0 && now - lastSessionRefreshMs_ < kSessionSpacesRefreshGapMs))
        return;
    // Stored before the callback, so a list applied from within it finds the gap already running.
    lastSessionRefreshMs_ = now;
    deps_.refreshSessionSpaces();
}

// The && stops before the exchange when the id is the private AI chat's, so the group keeps its
// name. The exchange returns the old name, so repeating a name counts as no change.
void ConversationListStore::applyGroupRename(const QString &conversationId, const QString &name) {
    updateRow(rowOf(conversationId), [&](GroupSummary &g) {
        return g.conversationId == conversationId && std::exchange(g.displayName, name) != name;
    });
}

// The name is held in agentName and in the AI members, so both are written together.
void ConversationListStore::applyAgentRename(const QString &spaceNo, const QString &name) {
    updateRow(rowOfSpace(spaceNo), [&](GroupSummary &g) {
        if (g.agentName == name)
            return false;
        g.agentName = name;
        for (ImParticipantItem &member : g.members) {
            if (member.participantType == u"AI_AGENT"_s)
                member.displayName = name;
        }
        return true;
    });
}

void ConversationListStore::applyAgentReplyMode(const QString &spaceNo, const QString &mode) {
    updateRow(rowOfSpace(spaceNo), [&](GroupSummary &g) {
        if (g.agentReplyMode == mode)
            return false;
        g.agentReplyMode = mode;
        return true;
    });
}

// Members are matched by a joined id: "S1" and "AI" look for "S1:AI".
void ConversationListStore::applyCostume(const QString &spaceNo, const QString &who, const QString &avatar) {
    const QString participantId = spaceNo + u":"_s + who;
    updateRow(rowOfSpace(spaceNo), [&](GroupSummary &g) {
        for (ImParticipantItem &member : g.members) {
            if (member.participantId == participantId && member.avatar != avatar) {
                member.avatar = avatar;
                return true;
            }
        }
        return false;
    });
}

// rowOf also matches the group's own id, so the private chat's id is compared before the chat is
// dropped.
void ConversationListStore::applyDmHidden(const QString &conversationId) {
    updateRow(rowOf(conversationId), [&](GroupSummary &g) {
        if (!g.directAi || g.directAi->conversationId != conversationId)
            return false;
        g.directAi.reset();
        return true;
    });
}

// The copy holds the same ids, so applyList only moves rows and reports changed pin flags;
// activity times stay as last computed.
void ConversationListStore::reorder() {
    QList<InboxEntry> next = entries_;
    for (InboxEntry &e : next)
        e.pinned = !e.group.isArchived() && deps_.isPinned && deps_.isPinned(e.group.conversationId);
    applyList(std::move(next));
}

// The generation goes up first, so a read that finishes later is refused. answers_ and edits_ keep
// counting, since they are only compared with an earlier reading.
void ConversationListStore::reset() {
    ++generation_;
    onlyKeptHead_ = false;
    localBumps_.clear();
    baselinePending_.clear();
    unreadSnapshots_.clear();
    applyList({});
    setStatus(ConversationListStatus::Idle);
}

// Repeating the same status and text sends no signal. Leaving Error drops the stored exception
// before listeners are told.
void ConversationListStore::setStatus(ConversationListStatus status, QString error) {
    if (status_ == status && error_ == error)
        return;
    status_ = status;
    error_ = std::move(error);
    if (status_ != ConversationListStatus::Error)
        failure_ = nullptr;
    emit statusChanged();
}

} // namespace plix
