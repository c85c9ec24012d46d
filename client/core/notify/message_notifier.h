#pragma once

#include "core/inbox/conversation_list_store.h"
#include "core/messages/message_readers.h"
#include "core/notify/companion_notifications.h"
#include "core/notify/desktop_alerts.h"
#include "core/notify/unread_increases.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

namespace plix {

class Clock;

// What the notifier reads of the conversation list when it changes.
struct InboxUnreadState {
    ConversationListStatus status = ConversationListStatus::Idle;
    QList<GroupSummary> groups;
    QHash<QString, qint64> baselinePending;
};

struct MessageNotifierDeps {
    Clock *clock = nullptr; // required: mute expiry
    std::function<InboxUnreadState()> inbox;
    // "origin|userNo" of the signed-in account; empty when signed out.
    std::function<QString()> scope;
    std::function<bool()> windowFocused;
    // Private mode hides message details (hidden until its settings are read).
    std::function<bool()> detailsHidden;
    std::function<bool()> soundEnabled;
    // The account's imMessageEnabled (GET /api/me/notification-settings); throws on failure.
    std::function<QCoro::Task<bool>()> imMessageEnabled;
    Translate translate;
};

// Tells the user about new messages while the window lacks the focus: one
// notification per conversation that gained unread messages, one sound per
// batch, the unread total on the launcher badge, and the tray's blink and
// preview. The first list after start-up, sign-in or a return to idle only
// sets the badge. Every wait is followed by a check that the account, the
// list and the focus are still what they were; a stale increase shows
// nothing.
class MessageNotifier final : public QObject {
    Q_OBJECT
public:
    explicit MessageNotifier(MessageNotifierDeps deps, QObject *parent = nullptr);
    ~MessageNotifier() override;

    // The desktop side; null (the default) makes the notifier quiet.
    void setDesktop(DesktopAlerts *desktop);
    void setCompanion(CompanionNotifications *companion);

    // The conversation list changed (rows, counts or status).
    void inboxChanged();
    // Private mode changed: the tray's texts follow.
    void privacyChanged();
    void focusChanged(bool focused);
    // Another account or none: the previous account's notifications go.
    void scopeChanged();
    void companionMessage(const CompanionMessageCandidate &candidate);

private:
    struct Capture {
        quint64 idle = 0;
        QString scope;
    };
    bool captureHolds(const Capture &capture) const;
    bool stillValid(const UnreadIncrease &increase, const Capture &capture) const;
    QCoro::Task<> notifyIncreases(QList<UnreadIncrease> increases, Capture capture);
    QCoro::Task<> notifyCompanion(CompanionMessageCandidate candidate, Capture capture);
    // Sound once when allowed, else the hint once per process.
    void afterPermission(bool granted);
    void show(QString title, QString body, NotificationRoute route, const Capture &capture);
    QString titleOf(const UnreadIncrease &increase) const;
    void updateBadge(const InboxUnreadState &state);
    void updateBadge();
    void updateTray(const InboxUnreadState &state);

    MessageNotifierDeps deps_;
    DesktopAlerts *desktop_ = nullptr;
    CompanionNotifications *companion_ = nullptr;
    Subscription companionMessages_;
    Subscription companionUnread_;
    Subscription companionRead_;
    std::optional<UnreadCounts> snapshot_;
    quint64 idle_ = 0;
    std::optional<qint64> lastBadge_;
    QJsonObject lastTray_;
    bool trayInitialized_ = false;
    bool hintShown_ = false;
};

} // namespace plix
