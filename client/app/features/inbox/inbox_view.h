#pragma once

#include "core/async/lifetime.h"
#include "core/inbox/direct_ai_hiding.h"

#include <QCoro/QCoroTask>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>

namespace plix {
class AppActivity;
class Clock;
class ConversationListStore;
class GroupListStore;
struct ImApi;
struct InboxEntry;
class InboxListModel;
class PinnedIslandsStore;
class PinnedIslandsScreenSync;
class PinnedIslandsSync;
class Timer;
}

namespace plix::app {

class AlertHost;
class LocaleStore;
class ToastHost;

struct InboxViewDeps {
    ConversationListStore *list = nullptr; // required, with `model` observing it
    InboxListModel *model = nullptr;       // required
    GroupListStore *groups = nullptr;      // required
    ImApi *api = nullptr;                  // required
    PinnedIslandsStore *pins = nullptr;    // required
    PinnedIslandsSync *pinsSync = nullptr; // optional: pins refreshed while the tab shows
    // Goes to a path (the router's push).
    std::function<void(const QString &path)> navigate; // required
    ToastHost *toasts = nullptr;           // required
    AlertHost *alerts = nullptr;           // required
    LocaleStore *locale = nullptr;         // required
    Clock *clock = nullptr;                // required
    // Opening a conversation marks it read on the service only while this
    // says the window is shown; without it, always.
    AppActivity *activity = nullptr;
};

// One entry of a row's menu: the text's key, whether it can be chosen now,
// the action and the conversation it acts on.
struct InboxMenuEntry {
    QString key;
    bool enabled = false;
    QString action;
    QString conversationId;
};

// The Messages tab's view-model: the conversation list as a model, its
// state, the unread total for the tab badge, and the row actions. Actions
// name their island by conversation id, never by row: rows move whenever a
// message arrives, also while a menu is open.
class InboxView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorReasonKey READ errorReasonKey NOTIFY stateChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(int totalUnread READ totalUnread NOTIFY rowsChanged)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY rowsChanged)
    Q_PROPERTY(bool canChangePins READ canChangePins NOTIFY pinsChanged)
    Q_PROPERTY(bool undoHideShown READ undoHideShown NOTIFY undoHideChanged)

public:
    // Loading lasts until the list answered and the pins are read, so rows
    // do not jump when the pins arrive.
    enum class State { Loading, Ready, Empty, Error };
    Q_ENUM(State)
    // How long "Undo" stays offered after a private chat was hidden.
    static constexpr qint64 kUndoHideMs = 5'000;

    explicit InboxView(InboxViewDeps deps, QObject *parent = nullptr);
    ~InboxView() override;

    QAbstractItemModel *model() const;
    State state() const;
    // The locale key saying why the list could not load, in plain words.
    QString errorReasonKey() const;
    int rowCount() const;
    int totalUnread() const;
    // The companion's unread count joins the total.
    void setCompanionUnread(qint64 count);
    // The tab badge: nothing, 1 to 99, or "...".
    QString badgeLabel() const;
    bool canChangePins() const;
    bool undoHideShown() const { return bool(undoHide_); }

    // The tab is shown: loads the list the first time (and after a failure),
    // and keeps the pins fresh.
    Q_INVOKABLE void activate();
    Q_INVOKABLE void retry();
    // Opens an island's group conversation, or its private AI conversation,
    // by that conversation's id.
    Q_INVOKABLE void open(const QString &conversationId);
    // The next row after `row` with unread messages, wrapping around; -1
    // when none has any. For the keyboard's position only.
    Q_INVOKABLE int nextUnreadRow(int row) const;
    // The menu of the line showing `conversationId` as the list shows it now
    // (the island's for its group conversation, the private chat's own for
    // that one): maps with "key", "enabled", "action" and "conversationId".
    Q_INVOKABLE QVariantList menuFor(const QString &conversationId) const;
    QList<InboxMenuEntry> menuEntries(const QString &conversationId) const;
    // Runs a menu entry on its conversation when that island's menu still
    // offers it, enabled; otherwise nothing happens.
    Q_INVOKABLE void runMenuAction(const QString &conversationId, const QString &action);
    Q_INVOKABLE void undoHide();
    // Asks first, then marks every conversation read and says how it went.
    Q_INVOKABLE void markAllRead();

    // About the island owning `conversationId`.
    bool isPinned(const QString &conversationId) const;
    bool isMuted(const QString &conversationId) const;
    bool hasUnread(const QString &conversationId) const;
    bool hasPrivateChat(const QString &conversationId) const;

    // The coroutines behind the actions, for tests that await them.
    QCoro::Task<> runMute(QString conversationId, bool mute);
    QCoro::Task<> runMarkRead(QStringList conversationIds);
    QCoro::Task<> runHide(QString conversationId, QString spaceNo);
    QCoro::Task<> runUndoHide(QString conversationId);
    QCoro::Task<> runMarkAllRead(bool askFirst);

signals:
    void stateChanged();
    void rowsChanged();
    void pinsChanged();
    void undoHideChanged();

private:
    QCoro::Task<> runLoad();
    QCoro::Task<> markOpenedRead(QString conversationId, qint64 readSeq);
    // Says so, then shows the service's state again.
    QCoro::Task<> failedThenResync();
    const InboxEntry *entryOf(const QString &conversationId) const;
    bool canMute(const InboxEntry &entry) const;
    QString text(const char *key) const;

    InboxViewDeps deps_;
    DirectAiHiding hiding_;
    std::unique_ptr<PinnedIslandsScreenSync> pinsScreen_;
    std::unique_ptr<Timer> undoTimer_;
    struct HiddenChat {
        QString conversationId;
    };
    std::optional<HiddenChat> undoHide_;
    bool loading_ = false;
    qint64 companionUnread_ = 0;
    Lifetime lifetime_; // last: ends first
};

} // namespace plix::app
