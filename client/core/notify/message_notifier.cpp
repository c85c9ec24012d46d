/*
 * Compares each ready conversation list with the unread counts of the one before and turns the
 * differences into notifications, sound, badge and tray updates. List changes enter through
 * inboxChanged and companion messages through companionMessage; both take a Capture and start a
 * coroutine that nobody awaits. After each wait the coroutine compares the capture with the
 * current idle counter, account scope and focus before it goes on. The desktop and companion
 * objects are held by plain pointers and not deleted here.
 */
#include "core/notify/message_notifier.h"

#include "core/inbox/inbox_rules.h"
#include "core/notify/notify_texts.h"
#include "core/notify/tray_preview.h"
#include "core/time/clock.h"

namespace plix {

// The callbacks in `deps` are called without a check for being set, so the owner must fill them
// all in.
MessageNotifier::MessageNotifier(MessageNotifierDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)) {
    Q_ASSERT(deps_.clock);
}

MessageNotifier::~MessageNotifier() = default;

// A new desktop side has been told nothing yet. Forgetting the last badge and tray payload makes
// the update below send both again even when they are unchanged.
void MessageNotifier::setDesktop(DesktopAlerts *desktop) {
    desktop_ = desktop;
    lastBadge_.reset();
    trayInitialized_ = false;
    inboxChanged();
}

void MessageNotifier::setCompanion(CompanionNotifications *companion) {
    companion_ = companion;
    companionMessages_ = {};
    companionUnread_ = {};
    companionRead_ = {};
    if (!companion)
        return;
    // The listeners check a QPointer, so one that is called after the notifier is gone does
    // nothing.
    const QPointer self(this);
    companionMessages_ = companion->subscribeMessages([self](const CompanionMessageCandidate &candidate) {
        if (self)
            self->companionMessage(candidate);
    });
    companionUnread_ = companion->subscribeUnread([self] {
        if (self)
            self->updateBadge();
    });
    companionRead_ = companion->subscribeRead([self](const QString &conversationId) {
        if (self && self->desktop_)
            self->desktop_->withdrawConversation(conversationId);
    });
}

// Statuses other than Ready and Idle leave the snapshot alone, so the next ready list is compared
// with the counts from before the reload.
void MessageNotifier::inboxChanged() {
    const InboxUnreadState state = deps_.inbox();
    if (state.status != ConversationListStatus::Ready) {
        if (state.status == ConversationListStatus::Idle) {
            snapshot_.reset();
            // Makes the captures of waiting notifications stale.
            ++idle_;
            updateBadge(state);
        }
        return;
    }
    UnreadCounts current = snapshotUnread(state.groups);
    // The snapshot is replaced even without a desktop or while the window is focused. If a count
    // goes from 2 to 5 in a focused window, later increases are measured from 5, and those three
    // messages are not announced afterwards.
    const std::optional<UnreadCounts> previous = std::exchange(snapshot_, current);
    updateBadge(state);
    updateTray(state);
    if (!desktop_ || !previous)
        return;
    // Comes before the focus test because conversations are also read in the focused window, and
    // their notifications must go then too.
    for (const QString &read : conversationsRead(*previous, current))
        desktop_->withdrawConversation(read);
    if (deps_.windowFocused())
        return;
    QList<UnreadIncrease> increases =
        collectUnreadIncreases(state.groups, *previous, state.baselinePending, deps_.clock->wallMs());
    if (increases.isEmpty())
        return;
    // The tray blinks and the window asks for attention at once; the
    // notifications wait for the permission.
    if (desktop_->hasTray())
        desktop_->setTrayAlert(true);
    desktop_->requestAttention();
    notifyIncreases(std::move(increases), Capture{.idle = idle_, .scope = deps_.scope()});
}

// Until the list is ready its groups are left out, so the tray lists no conversations.
void MessageNotifier::privacyChanged() {
    InboxUnreadState state = deps_.inbox();
    if (state.status != ConversationListStatus::Ready)
        state.groups.clear();
    updateTray(state);
}

void MessageNotifier::focusChanged(bool focused) {
    if (focused && desktop_ && desktop_->hasTray())
        desktop_->setTrayAlert(false);
}

// Without a snapshot the next ready list only sets a new base. The counter is raised as well
// because the scope alone would match again if the same account signed back in during a wait.
void MessageNotifier::scopeChanged() {
    snapshot_.reset();
    ++idle_;
    if (desktop_) {
        desktop_->withdrawAll();
        if (desktop_->hasTray())
            desktop_->setTrayAlert(false);
    }
    // The tray lists nothing of the previous account meanwhile.
    updateTray({});
}

void MessageNotifier::companionMessage(const CompanionMessageCandidate &candidate) {
    if (!desktop_ || deps_.windowFocused() || !candidate.canNotify || !candidate.canNotify())
        return;
    notifyCompanion(candidate, Capture{.idle = idle_, .scope = deps_.scope()});
}

// An empty scope is refused even when the captured one was empty too, so nothing is shown while
// signed out.
bool MessageNotifier::captureHolds(const Capture &capture) const {
    if (!desktop_ || capture.idle != idle_ || deps_.windowFocused())
        return false;
    const QString scope = deps_.scope();
    return !scope.isEmpty() && scope == capture.scope;
}

// Reads the list afresh instead of using the groups from before the wait, and refuses while it is
// not ready.
bool MessageNotifier::stillValid(const UnreadIncrease &increase, const Capture &capture) const {
    if (!captureHolds(capture))
        return false;
    const InboxUnreadState state = deps_.inbox();
    return state.status == ConversationListStatus::Ready &&
           increaseStillStands(increase, state.groups, state.baselinePending, deps_.clock->wallMs());
}

// The parameters are taken by value because the coroutine outlives the call that started it. After
// the wait `self` must be tested before any member is used.
QCoro::Task<> MessageNotifier::notifyIncreases(QList<UnreadIncrease> increases, Capture capture) {
    const QPointer self(this);
    auto asking = desktop_->notificationPermission();
    const bool granted = co_await std::move(asking);
    if (!self)
        co_return;
    // One valid increase is enough for the batch's single sound or hint; with none left, neither
    // happens.
    const bool anyValid =
        std::any_of(increases.cbegin(), increases.cend(), [&](const UnreadIncrease &i) { return stillValid(i, capture); });
    if (!anyValid)
        co_return;
    afterPermission(granted);
    if (!granted)
        co_return;
    for (const UnreadIncrease &increase : increases) {
        // Checked per increase: one conversation may have been read during the wait while the
        // others still stand.
        if (!stillValid(increase, capture))
            continue;
        const QString body = notificationPreview(increase.preview, increase.previewType, deps_.translate);
        show(titleOf(increase), body, increase.route(), capture);
    }
}

QCoro::Task<> MessageNotifier::notifyCompanion(CompanionMessageCandidate candidate, Capture capture) {
    const QPointer self(this);
    // The order matters: `self` is tested before the members behind it are read. `candidate` is
    // the coroutine's own copy, so canNotify can still be asked after a wait.
    const auto holds = [&] { return self && self->captureHolds(capture) && candidate.canNotify(); };
    try {
        auto reading = deps_.imMessageEnabled();
        const bool enabled = co_await std::move(reading);
        if (!enabled || !holds())
            co_return;
        // The notification is handed over before the permission is asked; the answer only chooses
        // between sound and hint.
        show(deps_.translate(notify_keys::kCompanionTitle), candidate.text,
             {candidate.conversationId, NotificationRouteKind::Companion}, capture);
        auto asking = desktop_->notificationPermission();
        const bool granted = co_await std::move(asking);
        if (holds())
            afterPermission(granted);
    } catch (const std::exception &) {
        // The settings could not be read: the message is not notified.
    }
}

// The desktop must be set, which callers ensure through captureHolds. The exchange returns the old
// flag, so only the first refusal sees false and shows the hint; a change of account does not
// reset it.
void MessageNotifier::afterPermission(bool granted) {
    if (granted) {
        if (deps_.soundEnabled())
            desktop_->playMessageSound();
    } else if (!std::exchange(hintShown_, true)) {
        desktop_->showPermissionHint();
    }
}

// Private mode is asked here, not at capture, so turning it on during a wait still hides the
// texts. The route and scope stay real.
void MessageNotifier::show(QString title, QString body, NotificationRoute route, const Capture &capture) {
    if (deps_.detailsHidden()) {
        title = deps_.translate(notify_keys::kPrivateTitle);
        body = deps_.translate(notify_keys::kPrivateBody);
    }
    desktop_->showNotification({std::move(title), std::move(body), std::move(route), capture.scope});
}

QString MessageNotifier::titleOf(const UnreadIncrease &increase) const {
    if (increase.groupDisplayName && !increase.groupDisplayName->isEmpty())
        return *increase.groupDisplayName;
    return deps_.translate(notify_keys::kDmTitle);
}

// Idle gives 0 even if the companion has unread messages. An unset last badge differs from 0, so a
// first total of 0 is still sent.
void MessageNotifier::updateBadge(const InboxUnreadState &state) {
    if (!desktop_)
        return;
    const qint64 companion = companion_ ? companion_->unreadCount() : 0;
    const qint64 total = state.status == ConversationListStatus::Idle
                             ? 0
                             : computeTotalUnread(state.groups, companion, deps_.clock->wallMs());
    if (lastBadge_ == total)
        return;
    lastBadge_ = total;
    desktop_->setBadgeCount(total);
}

// In other statuses the badge keeps its last number instead of dropping while the list loads.
void MessageNotifier::updateBadge() {
    const InboxUnreadState state = deps_.inbox();
    if (state.status == ConversationListStatus::Ready || state.status == ConversationListStatus::Idle)
        updateBadge(state);
}

void MessageNotifier::updateTray(const InboxUnreadState &state) {
    if (!desktop_ || !desktop_->hasTray())
        return;
    QJsonObject payload =
        buildTrayPreview(state.groups, deps_.detailsHidden(), deps_.clock->wallMs(), deps_.translate);
    // The flag is needed besides the comparison: after setDesktop the old payload is still stored,
    // and an equal one must reach the new desktop side.
    if (trayInitialized_ && payload == lastTray_)
        return;
    trayInitialized_ = true;
    lastTray_ = payload;
    desktop_->setTrayPreview(lastTray_);
}

} // namespace plix
