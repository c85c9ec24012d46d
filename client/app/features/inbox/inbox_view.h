#pragma once

#include "core/inbox/direct_ai_hiding.h"

#include <QCoro/QCoroTask>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace plix {
class Clock;
class ConversationListStore;
class GroupListStore;
struct ImApi;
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
};

// The Messages tab's view-model: the conversation list as a model, its
// state, the unread total for the tab badge, and the row actions. Rows are
// addressed by their index in the model, which is the store's list order.
class InboxView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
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
    QString errorText() const;
    int rowCount() const;
    int totalUnread() const;
    // The tab badge: nothing, 1 to 99, or "...".
    QString badgeLabel() const;
    bool canChangePins() const;
    bool undoHideShown() const { return bool(undoHide_); }

    // The tab is shown: loads the list the first time (and after a failure),
    // and keeps the pins fresh.
    Q_INVOKABLE void activate();
    Q_INVOKABLE void retry();
    // Opens the row's group conversation, or with `privateChat` its private
    // AI conversation.
    Q_INVOKABLE void open(int row, bool privateChat = false);
    // The next row after `row` with unread messages, wrapping around; -1
    // when none has any.
    Q_INVOKABLE int nextUnreadRow(int row) const;
    Q_INVOKABLE bool isPinned(int row) const;
    Q_INVOKABLE bool isMuted(int row) const;
    Q_INVOKABLE bool canMute(int row) const;
    Q_INVOKABLE bool hasUnread(int row) const;
    Q_INVOKABLE bool hasPrivateChat(int row) const;
    Q_INVOKABLE void togglePin(int row);
    Q_INVOKABLE void toggleMute(int row);
    Q_INVOKABLE void markRead(int row);
    Q_INVOKABLE void hidePrivateChat(int row);
    Q_INVOKABLE void undoHide();
    // Asks first, then marks every conversation read and says how it went.
    Q_INVOKABLE void markAllRead();

    // The coroutines behind the actions, for tests that await them.
    QCoro::Task<> runToggleMute(QString conversationId);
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
    // Says so, then shows the service's state again.
    QCoro::Task<> failedThenResync();
    bool validRow(int row) const;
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
};

} // namespace plix::app
