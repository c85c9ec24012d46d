#include "app/features/inbox/inbox_view.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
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

#include <exception>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

const InboxEntry *entryAt(const ConversationListStore &list, int row) {
    return row >= 0 && row < list.entries().size() ? &list.entries()[row] : nullptr;
}

bool groupMuted(const InboxEntry &entry, qint64 nowMs) {
    return isConversationMuted(entry.group.notificationSettings, nowMs);
}

// The row's conversations that show a count or a dot.
QStringList unreadIds(const InboxEntry &entry) {
    QStringList ids;
    if (entry.group.unreadCount > 0)
        ids << entry.group.conversationId;
    if (entry.group.directAi && entry.group.directAi->unreadCount > 0)
        ids << entry.group.directAi->conversationId;
    return ids;
}

// Conversation ids come from the service: each becomes one path segment.
QString chatPath(const char16_t *kind, const QString &conversationId) {
    return u"/chat/"_s + QString::fromUtf16(kind) + u"/"_s +
           QString::fromLatin1(QUrl::toPercentEncoding(conversationId));
}

} // namespace

InboxView::InboxView(InboxViewDeps deps, QObject *parent)
    : QObject(parent), deps_(deps), hiding_(deps.api->hiding, *deps.list, *deps.groups) {
    Q_ASSERT(deps_.list && deps_.model && deps_.groups && deps_.api && deps_.pins && deps_.navigate && deps_.toasts &&
             deps_.alerts && deps_.locale && deps_.clock);
    if (deps_.pinsSync)
        pinsScreen_ = std::make_unique<PinnedIslandsScreenSync>(*deps_.pinsSync);
    connect(deps_.list, &ConversationListStore::statusChanged, this, &InboxView::stateChanged);
    connect(deps_.list, &ConversationListStore::changed, this, [this] {
        emit rowsChanged();
        emit stateChanged(); // Ready and Empty follow the row count
    });
    connect(deps_.pins, &PinnedIslandsStore::stateChanged, this, [this] {
        emit pinsChanged();
        emit stateChanged();
    });
}

InboxView::~InboxView() = default;

QAbstractItemModel *InboxView::model() const {
    return deps_.model;
}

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

QString InboxView::errorText() const {
    return deps_.list->errorText();
}

int InboxView::rowCount() const {
    return int(deps_.list->entries().size());
}

int InboxView::totalUnread() const {
    return int(std::min<qint64>(deps_.list->totalUnread(), std::numeric_limits<int>::max()));
}

QString InboxView::badgeLabel() const {
    return unreadBadgeLabel(deps_.list->totalUnread());
}

bool InboxView::canChangePins() const {
    return deps_.pins->canChangePinsNow();
}

QString InboxView::text(const char *key) const {
    return deps_.locale->text(QString::fromLatin1(key));
}

bool InboxView::validRow(int row) const {
    return entryAt(*deps_.list, row) != nullptr;
}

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

QCoro::Task<> InboxView::runLoad() {
    if (loading_)
        co_return;
    loading_ = true;
    const QPointer<InboxView> self(this);
    QPointer<PinnedIslandsStore> pins(deps_.pins);
    auto hydrating = pins->hydrate(); // reads the local cache only
    co_await std::move(hydrating);
    if (!self)
        co_return;
    deps_.list->reorder();
    QPointer<ConversationListStore> list(deps_.list);
    auto loading = list->load(); // reports failure through its status
    co_await std::move(loading);
    if (self)
        loading_ = false;
}

void InboxView::open(int row, bool privateChat) {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    if (!entry || (privateChat && !entry->group.directAi))
        return;
    const QString id = privateChat ? entry->group.directAi->conversationId : entry->group.conversationId;
    deps_.list->markConversationRead(id);
    deps_.navigate(chatPath(privateChat ? u"dm" : u"group", id));
}

bool InboxView::hasUnread(int row) const {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    return entry && !unreadIds(*entry).isEmpty();
}

int InboxView::nextUnreadRow(int row) const {
    const int count = rowCount();
    const qint64 now = deps_.clock->wallMs();
    for (int step = 1; step <= count; ++step) {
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

bool InboxView::isPinned(int row) const {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    return entry && entry->pinned;
}

bool InboxView::isMuted(int row) const {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    return entry && groupMuted(*entry, deps_.clock->wallMs());
}

bool InboxView::canMute(int row) const {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    if (!entry || !entry->group.notificationSettings)
        return false;
    const auto &settings = *entry->group.notificationSettings;
    // Other levels may come from the service; they are not ours to change.
    return settings.canUpdate.value_or(true) && (settings.level == u"ALL"_s || settings.level == u"NONE"_s);
}

bool InboxView::hasPrivateChat(int row) const {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    return entry && entry->group.directAi.has_value();
}

void InboxView::togglePin(int row) {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    if (!entry || !canChangePins())
        return;
    if (entry->pinned)
        deps_.pins->unpin(entry->group.conversationId);
    else
        deps_.pins->pin(entry->group.conversationId);
}

void InboxView::toggleMute(int row) {
    if (!canMute(row))
        return;
    runToggleMute(deps_.list->entries()[row].group.conversationId);
}

QCoro::Task<> InboxView::runToggleMute(QString conversationId) {
    const QPointer<InboxView> self(this);
    const int row = deps_.list->rowOf(conversationId);
    if (row < 0)
        co_return;
    const auto settings = deps_.list->entries()[row].group.notificationSettings;
    if (!settings)
        co_return;
    const QString level = isConversationMuted(settings, deps_.clock->wallMs()) ? u"ALL"_s : u"NONE"_s;
    bool failed = false;
    try {
        auto updating = deps_.api->conversations.updateConversationNotificationSettings(
            conversationId, {.level = level, .expectedVersion = settings->version});
        const auto answer = co_await std::move(updating);
        if (!self)
            co_return;
        deps_.list->applyNotificationSettings(answer.conversationId, answer.notificationSettings);
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "notification setting not changed:" << error.what();
        failed = true;
    }
    if (failed && self)
        co_await failedThenResync();
}

QCoro::Task<> InboxView::failedThenResync() {
    deps_.toasts->show(text("common.somethingWrong"), u"error"_s);
    auto syncing = deps_.list->syncLatest();
    co_await std::move(syncing);
}

void InboxView::markRead(int row) {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    if (entry)
        runMarkRead(unreadIds(*entry));
}

QCoro::Task<> InboxView::runMarkRead(QStringList conversationIds) {
    if (conversationIds.isEmpty())
        co_return;
    const QPointer<InboxView> self(this);
    for (const QString &id : std::as_const(conversationIds))
        deps_.list->optimisticMarkRead(id);
    bool failed = false;
    for (const QString &id : std::as_const(conversationIds)) {
        try {
            auto participants = deps_.api->participants.listParticipants(id);
            const ImParticipantList list = co_await std::move(participants);
            if (!self)
                co_return;
            auto marking = deps_.api->conversations.markRead(id, {.participantId = list.myParticipantId, .readSeq = kMarkAllReadSeq});
            co_await std::move(marking);
            if (!self)
                co_return;
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            qCWarning(lcApp) << "conversation not marked read:" << error.what();
            failed = true;
        }
    }
    if (failed)
        deps_.toasts->show(text("common.somethingWrong"), u"error"_s);
    // The service's counts are the truth either way.
    auto syncing = deps_.list->syncLatest();
    co_await std::move(syncing);
}

void InboxView::hidePrivateChat(int row) {
    const InboxEntry *entry = entryAt(*deps_.list, row);
    if (entry && entry->group.directAi)
        runHide(entry->group.directAi->conversationId, entry->group.spaceNo);
}

QCoro::Task<> InboxView::runHide(QString conversationId, QString spaceNo) {
    const QPointer<InboxView> self(this);
    auto hiding = hiding_.hide(spaceNo, conversationId); // syncs the list back on failure
    const HideOutcome outcome = co_await std::move(hiding);
    if (!self)
        co_return;
    if (outcome == HideOutcome::Failed) {
        deps_.toasts->show(text("common.somethingWrong"), u"error"_s);
        co_return;
    }
    undoHide_ = HiddenChat{conversationId};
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
    const QString id = undoHide_->conversationId;
    undoHide_.reset();
    undoTimer_->stop();
    emit undoHideChanged();
    runUndoHide(id);
}

QCoro::Task<> InboxView::runUndoHide(QString conversationId) {
    const QPointer<InboxView> self(this);
    auto undoing = hiding_.undo(conversationId); // ends with a list sync
    const UnhideOutcome outcome = co_await std::move(undoing);
    if (self && outcome == UnhideOutcome::Failed)
        deps_.toasts->show(text("inbox.restoreFailed"), u"error"_s);
}

void InboxView::markAllRead() {
    runMarkAllRead(true);
}

QCoro::Task<> InboxView::runMarkAllRead(bool askFirst) {
    const QPointer<InboxView> self(this);
    if (askFirst) {
        AlertRequest request;
        request.title = text("inbox.markAllRead");
        request.message = text("inbox.markAllReadConfirm");
        request.buttons = QStringList{text("common.cancel"), text("inbox.markAllRead")};
        request.destructive = 1;
        auto asking = deps_.alerts->ask(std::move(request));
        const int chosen = co_await std::move(asking);
        if (!self || chosen != 1)
            co_return;
    }
    auto marking = markAllConversationsRead(*deps_.api, *deps_.list);
    const MarkAllReadResult result = co_await std::move(marking);
    if (!self || result.total == 0)
        co_return;
    if (result.failed > 0)
        deps_.toasts->show(text("inbox.someNotMarkedRead"), u"error"_s);
    else
        deps_.toasts->show(text("inbox.allMarkedRead"), u"success"_s);
}

} // namespace plix::app
