/*
 * Gives the Messages tab its state, counts and menus, and carries out what the user does there.
 * activate() and retry() lead to runLoad(), which reads the pins before it loads the list; signals
 * of both stores are passed on so the screen reads its values again. A menu action is run only if
 * the menu built at that moment offers it enabled. The actions then change the list, call the
 * service and report failures by toast or log. Coroutines that use members after a wait take a
 * signal from lifetime_ beforehand and stop once it is aborted.
 */
#include "app/features/inbox/inbox_view.h"

#include "app/i18n/error_reason.h"
#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/http/app_activity.h"
#include "core/im/im_api.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/direct_ai_hiding.h"
#include "core/inbox/group_list_store.h"
#include "core/inbox/inbox_list_model.h"
#include "core/inbox/mark_all_read.h"
#include "core/logging/categories.h"
#include "core/pins/pinned_islands_store.h"
#include "core/pins/pinned_islands_sync.h"
#include "core/time/clock.h"

#include <QtCore/QUrl>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

bool groupMuted(const InboxEntry &entry, qint64 nowMs) {
    return isConversationMuted(entry.group.notificationSettings, nowMs);
}

// The row's conversations that show a count or a dot.
QStringList unreadIds(const InboxEntry &entry) {
    // The group comes before its private chat. A row with 0 unread in the group and 3 in the
    // private chat gives only the private chat's id.
    QStringList ids;
    if (entry.group.unreadCount > 0)
        ids << entry.group.conversationId;
    if (entry.group.directAi && entry.group.directAi->unreadCount > 0)
        ids << entry.group.directAi->conversationId;
    return ids;
}

// Conversation ids come from the service: each becomes one path segment.
QString chatPath(const char16_t *kind, const QString &conversationId) {
    // An id "a/b" of kind "group" becomes "/chat/group/a%2Fb"; unescaped, its slash would start
    // another segment. The encoded form is plain ASCII, so Latin-1 loses nothing.
    return u"/chat/"_s + QString::fromUtf16(kind) + u"/"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(conversationId));
}

} // namespace

InboxView::InboxView(InboxViewDeps deps, QObject *parent)
    : QObject(parent), deps_(deps), hiding_(deps.api->hiding, *deps.list, *deps.groups) {
    // pinsSync and activity are not in the list because they are optional: without the first there
    // is no screen sync, and without the second open() treats the app as active.
    Q_ASSERT(deps_.list && deps_.model && deps_.groups && deps_.api && deps_.pins && deps_.navigate && deps_.toasts &&
             deps_.alerts && deps_.locale && deps_.clock);
    if (deps_.pinsSync)
        pinsScreen_ = std::make_unique<PinnedIslandsScreenSync>(*deps_.pinsSync);
    connect(deps_.list, &ConversationListStore::statusChanged, this, &InboxView::stateChanged);
    connect(deps_.list, &ConversationListStore::changed, this, [this] {
        emit rowsChanged();
        emit stateChanged(); // Ready and Empty follow the row count
    });
    // The state depends on the pins too: a loaded list still counts as loading until they are
    // hydrated.
    connect(deps_.pins, &PinnedIslandsStore::stateChanged, this, [this] {
        emit pinsChanged();
        emit stateChanged();
    });
}

InboxView::~InboxView() = default;

QAbstractItemModel *InboxView::model() const {
    return deps_.model;
}

// Ready needs both the list and the pins, so no rows are announced before the pins that sort them
// are known. Idle counts as loading, since activate() starts a load from there.
InboxView::State InboxView::state() const {
    switch (deps_.list->status()) {
    case ConversationListStatus::Error:
        return State::Error;
    case ConversationListStatus::Ready:
        if (!deps_.pins->isHydrated())
            return State::Loading;
        return deps_.list->entries().isEmpty() ? State::Empty : State::Ready;
    case ConversationListStatus::Idle:
    case ConversationListStatus::Loading:
        break;
    }
    return State::Loading;
}

QString InboxView::errorReasonKey() const {
    // The namespace is spelled out because the member of the same name hides the free function.
    return app::errorReasonKey(deps_.list->failure());
}

int InboxView::rowCount() const {
    return int(deps_.list->entries().size());
}

int InboxView::totalUnread() const {
    // The sum is made in 64 bits and capped before the cast, so a huge count shows as the largest
    // int instead of wrapping to a wrong number.
    return int(std::min<qint64>(deps_.list->totalUnread() + companionUnread_, std::numeric_limits<int>::max()));
}

void InboxView::setCompanionUnread(qint64 count) {
    // The exchange stores the new count and compares it with the old one, so setting the same
    // count twice emits once.
    if (std::exchange(companionUnread_, count) != count)
        emit rowsChanged();
}

QString InboxView::badgeLabel() const {
    return unreadBadgeLabel(deps_.list->totalUnread() + companionUnread_);
}

bool InboxView::canChangePins() const {
    return deps_.pins->canChangePinsNow();
}

QString InboxView::text(const char *key) const {
    return deps_.locale->text(QString::fromLatin1(key));
}

// The result points into the list's own entries, so it must not be kept across a wait or a change
// of the list. It is null for an empty id or one without a row. The id may be the group's or that
// of the private chat on the same row.
const InboxEntry *InboxView::entryOf(const QString &conversationId) const {
    const int row = conversationId.isEmpty() ? -1 : deps_.list->rowOf(conversationId);
    return row >= 0 ? &deps_.list->entries()[row] : nullptr;
}

// Coming back to the tab loads again after an error, but not when the list is ready or loading and
// the pins are hydrated.
void InboxView::activate() {
    if (pinsScreen_)
        pinsScreen_->focused();
    const auto status = deps_.list->status();
    if (status == ConversationListStatus::Idle || status == ConversationListStatus::Error ||
        !deps_.pins->isHydrated())
        runLoad();
}

void InboxView::retry() {
    runLoad();
}

// Shared by activate() and retry(); loading_ turns away a second call while one is under way.
QCoro::Task<> InboxView::runLoad() {
    if (loading_)
        co_return;
    loading_ = true;
    // Kept as a local, so the check after a wait does not have to read a member of a view that may
    // be gone.
    const AbortSignal alive = lifetime_.signal();
    auto hydrating = deps_.pins->hydrate(); // reads the local cache only
    co_await std::move(hydrating);
    if (alive.aborted())
        co_return;
    // Rows already in the list are sorted by the pins just read, without waiting for the load.
    deps_.list->reorder();
    auto loading = deps_.list->load(); // reports failure through its status
    co_await std::move(loading);
    // After an abort even this flag is left alone, since it is a member.
    if (!alive.aborted())
        loading_ = false;
}

// Clears the count in the list first, then tells the service, then navigates without waiting for
// its answer. An id without a row does nothing. While the app is inactive only the list's count is
// cleared and the service is not told.
void InboxView::open(const QString &conversationId) {
    const InboxEntry *entry = entryOf(conversationId);
    if (!entry)
        return;
    // The row is found by either id, so an id that is not the group's must be the private chat's,
    // and directAi is set.
    const bool privateChat = entry->group.conversationId != conversationId;
    // Read before the list is changed, because entry points into it.
    const std::optional<qint64> newestSeq =
        privateChat ? entry->group.directAi->lastMessageSeq : entry->group.lastMessageSeq;
    deps_.list->markConversationRead(conversationId);
    // Zeroing the count here only would let the next sync bring it back.
    if (!deps_.activity || deps_.activity->isActive())
        markOpenedRead(conversationId, newestSeq.value_or(kMarkAllReadSeq));
    deps_.navigate(chatPath(privateChat ? u"dm" : u"group", conversationId));
}

// The id is taken by value because the caller's reference may be gone once the coroutine waits.
// The user did not ask for this mark, so a failure is only logged and shows no toast.
QCoro::Task<> InboxView::markOpenedRead(QString conversationId, qint64 readSeq) {
    const AbortSignal alive = lifetime_.signal();
    try {
        auto marking = markReadOnService(*deps_.api, conversationId, alive, readSeq);
        co_await std::move(marking);
    } catch (const std::exception &error) {
        if (!alive.aborted())
            qCWarning(lcApp) << "opened conversation not marked read:" << error.what();
    }
}

int InboxView::nextUnreadRow(int row) const {
    const int count = rowCount();
    // Read once, so that all rows are judged muted or not at the same moment.
    const qint64 now = deps_.clock->wallMs();
    for (int step = 1; step <= count; ++step) {
        // Searches onward from the row and wraps round, ending with the row itself: with 5 rows
        // and row 2 it tries 3, 4, 0, 1, 2. A negative row starts at 0. With no rows the loop does
        // not run, so nothing is divided by zero.
        const int candidate = ((row < 0 ? -1 : row) + step) % count;
        const InboxEntry &entry = deps_.list->entries()[candidate];
        // A muted group's dot is not worth a jump; its private chat still is.
        const bool groupCounts = entry.group.unreadCount > 0 && !groupMuted(entry, now);
        const bool chatCounts = entry.group.directAi && entry.group.directAi->unreadCount > 0;
        if (groupCounts || chatCounts)
            return candidate;
    }
    return -1;
}

bool InboxView::isPinned(const QString &conversationId) const {
    const InboxEntry *entry = entryOf(conversationId);
    return entry && entry->pinned;
}

bool InboxView::isMuted(const QString &conversationId) const {
    const InboxEntry *entry = entryOf(conversationId);
    return entry && groupMuted(*entry, deps_.clock->wallMs());
}

bool InboxView::hasUnread(const QString &conversationId) const {
    const InboxEntry *entry = entryOf(conversationId);
    return entry && !unreadIds(*entry).isEmpty();
}

bool InboxView::hasPrivateChat(const QString &conversationId) const {
    const InboxEntry *entry = entryOf(conversationId);
    return entry && entry->group.directAi.has_value();
}

// Decides only whether the item is enabled; menuEntries() lists it either way.
bool InboxView::canMute(const InboxEntry &entry) const {
    if (!entry.group.notificationSettings)
        return false;
    const auto &settings = *entry.group.notificationSettings;
    // Other levels may come from the service; they are not ours to change,
    // and nor is a setting the service does not say we may change.
    return settings.canUpdate == true && (settings.level == u"ALL"_s || settings.level == u"NONE"_s);
}

// Serves both to show the menu and to check an action in runMenuAction(), so the two cannot
// disagree about what is allowed. Each entry carries the conversation it acts on, which may differ
// from the one asked about.
QList<InboxMenuEntry> InboxView::menuEntries(const QString &conversationId) const {
    const InboxEntry *entry = entryOf(conversationId);
    if (!entry)
        return {};
    const QString &group = entry->group.conversationId;
    // The private chat's own line: its read mark and hiding it.
    if (entry->group.directAi && conversationId == entry->group.directAi->conversationId)
        return {{u"inbox.markRead"_s, entry->group.directAi->unreadCount > 0, u"markRead"_s, conversationId},
                {u"inbox.hide"_s, true, u"hide"_s, conversationId}};
    const bool muted = groupMuted(*entry, deps_.clock->wallMs());
    QList<InboxMenuEntry> entries{
        entry->pinned ? InboxMenuEntry{u"inbox.unpin"_s, canChangePins(), u"unpin"_s, group}
                      : InboxMenuEntry{u"inbox.pin"_s, canChangePins(), u"pin"_s, group},
        muted ? InboxMenuEntry{u"inbox.unmute"_s, canMute(*entry), u"unmute"_s, group}
              : InboxMenuEntry{u"inbox.mute"_s, canMute(*entry), u"mute"_s, group},
        {u"inbox.markRead"_s, !unreadIds(*entry).isEmpty(), u"markRead"_s, group}};
    // On the island's line "Hide" would read as hiding the island.
    if (entry->group.directAi)
        entries.append({u"inbox.hidePrivateChat"_s, true, u"hide"_s, entry->group.directAi->conversationId});
    return entries;
}

QVariantList InboxView::menuFor(const QString &conversationId) const {
    QVariantList out;
    for (const InboxMenuEntry &entry : menuEntries(conversationId))
        out.append(QVariantMap{{u"key"_s, entry.key},
                               {u"enabled"_s, entry.enabled},
                               {u"action"_s, entry.action},
                               {u"conversationId"_s, entry.conversationId}});
    return out;
}

// The menu is built anew, so an action from a menu left open is dropped if it no longer applies.
// The id must be the item's own: "hide" with the group's id matches nothing, because that item
// carries the private chat's id.
void InboxView::runMenuAction(const QString &conversationId, const QString &action) {
    const QList<InboxMenuEntry> entries = menuEntries(conversationId);
    const auto chosen = std::find_if(entries.cbegin(), entries.cend(), [&](const InboxMenuEntry &entry) {
        return entry.action == action && entry.conversationId == conversationId;
    });
    if (chosen == entries.cend() || !chosen->enabled)
        return;
    // Not null here: without a row menuEntries() would have been empty and nothing chosen.
    const InboxEntry &entry = *entryOf(conversationId);
    if (action == u"pin"_s)
        deps_.pins->pin(conversationId);
    else if (action == u"unpin"_s)
        deps_.pins->unpin(conversationId);
    else if (action == u"mute"_s || action == u"unmute"_s)
        runMute(conversationId, action == u"mute"_s);
    else if (action == u"markRead"_s)
        runMarkRead(conversationId == entry.group.conversationId ? unreadIds(entry) : QStringList{conversationId});
    else if (action == u"hide"_s)
        runHide(conversationId, entry.group.spaceNo);
}

// Does nothing if the conversation is already as wanted. The list changes only once the service
// has answered, and takes the settings from that answer.
QCoro::Task<> InboxView::runMute(QString conversationId, bool mute) {
    const AbortSignal alive = lifetime_.signal();
    const InboxEntry *entry = entryOf(conversationId);
    if (!entry || !entry->group.notificationSettings)
        co_return;
    // A copy, because entry may no longer be valid after the wait.
    const auto settings = entry->group.notificationSettings;
    if (isConversationMuted(settings, deps_.clock->wallMs()) == mute)
        co_return;
    bool failed = false;
    try {
        auto updating = deps_.api->conversations.updateConversationNotificationSettings(
            conversationId, {.level = mute ? u"NONE"_s : u"ALL"_s, .expectedVersion = settings->version}, alive);
        const auto answer = co_await std::move(updating);
        if (alive.aborted())
            co_return;
        deps_.list->applyNotificationSettings(answer.conversationId, answer.notificationSettings);
    } catch (const std::exception &error) {
        if (alive.aborted())
            co_return;
        qCWarning(lcApp) << "notification setting not changed:" << error.what();
        failed = true;
    }
    // Handled out here because C++ does not allow co_await inside a catch block.
    if (failed)
        co_await failedThenResync();
}

// Shows the toast before the sync, so the user does not wait for the network to learn of the
// failure.
QCoro::Task<> InboxView::failedThenResync() {
    deps_.toasts->show(text("common.somethingWrong"), u"error"_s);
    auto syncing = deps_.list->syncLatest();
    co_await std::move(syncing);
}

QCoro::Task<> InboxView::runMarkRead(QStringList conversationIds) {
    if (conversationIds.isEmpty())
        co_return;
    const AbortSignal alive = lifetime_.signal();
    // All counts drop before the first call, so the row does not clear bit by bit.
    for (const QString &id : std::as_const(conversationIds))
        deps_.list->optimisticMarkRead(id);
    bool failed = false;
    // One call at a time. A failure is remembered and the remaining ids are still tried, so
    // several failures give a single toast.
    for (const QString &id : std::as_const(conversationIds)) {
        try {
            auto marking = markReadOnService(*deps_.api, id, alive);
            co_await std::move(marking);
        } catch (const std::exception &error) {
            if (alive.aborted())
                co_return;
            qCWarning(lcApp) << "conversation not marked read:" << error.what();
            failed = true;
        }
        if (alive.aborted())
            co_return;
    }
    if (failed)
        deps_.toasts->show(text("common.somethingWrong"), u"error"_s);
    // The service's counts are the truth either way.
    auto syncing = deps_.list->syncLatest();
    co_await std::move(syncing);
}

QCoro::Task<> InboxView::runHide(QString conversationId, QString spaceNo) {
    const AbortSignal alive = lifetime_.signal();
    auto hiding = hiding_.hide(spaceNo, conversationId, alive); // syncs the list back on failure
    const HideOutcome outcome = co_await std::move(hiding);
    if (alive.aborted())
        co_return;
    if (outcome == HideOutcome::Failed) {
        deps_.toasts->show(text("common.somethingWrong"), u"error"_s);
        co_return;
    }
    // Only one chat can be brought back: hiding another replaces the id here, and the earlier
    // offer is lost.
    undoHide_ = HiddenChat{conversationId};
    // Created and connected on the first hide only, so later ones do not add a second connection.
    if (!undoTimer_) {
        undoTimer_ = deps_.clock->createTimer(this);
        connect(undoTimer_.get(), &Timer::timeout, this, [this] {
            undoHide_.reset();
            emit undoHideChanged();
        });
    }
    undoTimer_->start(kUndoHideMs);
    emit undoHideChanged();
}

void InboxView::undoHide() {
    if (!undoHide_)
        return;
    // Copied before the reset destroys it. The offer is withdrawn before the service is called, so
    // a second press finds nothing to undo.
    const QString id = undoHide_->conversationId;
    undoHide_.reset();
    undoTimer_->stop();
    emit undoHideChanged();
    runUndoHide(id);
}

QCoro::Task<> InboxView::runUndoHide(QString conversationId) {
    const AbortSignal alive = lifetime_.signal();
    auto undoing = hiding_.undo(conversationId, alive); // ends with a list sync
    const UnhideOutcome outcome = co_await std::move(undoing);
    // The offer does not come back after a failure; the user only gets the toast.
    if (!alive.aborted() && outcome == UnhideOutcome::Failed)
        deps_.toasts->show(text("inbox.restoreFailed"), u"error"_s);
}

void InboxView::markAllRead() {
    runMarkAllRead(true);
}

QCoro::Task<> InboxView::runMarkAllRead(bool askFirst) {
    const AbortSignal alive = lifetime_.signal();
    if (askFirst) {
        AlertRequest request;
        request.title = text("inbox.markAllRead");
        request.message = text("inbox.markAllReadConfirm");
        request.buttons = QStringList{text("common.cancel"), text("inbox.markAllRead")};
        auto asking = deps_.alerts->ask(std::move(request));
        const int chosen = co_await std::move(asking);
        // The buttons are cancel at 0 and confirm at 1, so any answer but 1 leaves everything
        // unread.
        if (alive.aborted() || chosen != 1)
            co_return;
    }
    auto marking = markAllConversationsRead(*deps_.api, *deps_.list, alive);
    const MarkAllReadResult result = co_await std::move(marking);
    // With nothing to mark there is no toast, not even one for success.
    if (alive.aborted() || result.total == 0)
        co_return;
    // One failure among many is enough for the error toast.
    if (result.failed > 0)
        deps_.toasts->show(text("inbox.someNotMarkedRead"), u"error"_s);
    else
        deps_.toasts->show(text("inbox.allMarkedRead"), u"success"_s);
}

} // namespace plix::app
