#pragma once

#include "core/inbox/group_list_store.h"
#include "core/inbox/inbox_row_observer.h"
#include "core/inbox/inbox_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <exception>
#include <functional>
#include <optional>

namespace plix {

class Clock;

enum class ConversationListStatus { Idle, Loading, Ready, Error };

// One island of the list with what the order needs, computed once.
struct InboxEntry {
    GroupSummary group;
    qint64 activityMs = 0;
    bool pinned = false;
    int serverIndex = 0;
};

} // namespace plix

// Every member is a Qt value or an optional of one: moving a row to the top
// of a long list shifts memory instead of moving each entry in between.
Q_DECLARE_TYPEINFO(plix::InboxEntry, Q_RELOCATABLE_TYPE);

namespace plix {

// Unread state of a conversation when it was opened from the list.
struct UnreadSnapshot {
    qint64 count = 0;
    std::optional<qint64> newestSeq;
};

struct ConversationListDeps {
    GroupListStore *groups = nullptr; // required
    Clock *clock = nullptr;           // required: local bumps, mute expiry
    std::function<QString()> currentUserNo;
    IsPinned isPinned;
    // The session's island list, and a refresh of it (at most every 30 s)
    // when an island of the list is missing from it.
    std::function<QStringList()> sessionGroupConversationIds;
    std::function<void()> refreshSessionSpaces;
    // The account's last list kept on this device (never throws): a first
    // load draws it while the service's answer is on its way.
    std::function<QCoro::Task<std::optional<QList<GroupSummary>>>()> keptList;
    // Its first rows, kept apart so they show before the whole list is read.
    std::function<QCoro::Task<std::optional<QList<GroupSummary>>>()> keptHead;
};

// The conversation list: the islands in list order (pinned first, then by
// activity; archived ones last in server order), kept as row operations so a
// view keeps its selection and scroll. Loads and syncs come from the group
// list store; realtime messages, sends, reads and renames update single rows.
class ConversationListStore final : public QObject {
    Q_OBJECT
public:
    explicit ConversationListStore(ConversationListDeps deps, QObject *parent = nullptr);
    ~ConversationListStore() override;

    ConversationListStatus status() const { return status_; }
    const QString &errorText() const { return error_; }
    // What the failed load threw (null unless the status is Error).
    const std::exception_ptr &failure() const { return failure_; }
    // Every island in list order; the first activeCount() are not archived.
    const QList<InboxEntry> &entries() const { return entries_; }
    int activeCount() const { return activeCount_; }
    QList<GroupSummary> groups() const;
    QList<GroupSummary> archivedGroups() const;
    const QHash<QString, qint64> &localBumps() const { return localBumps_; }
    const QHash<QString, qint64> &notificationBaselinePending() const { return baselinePending_; }
    std::optional<UnreadSnapshot> unreadSnapshot(const QString &conversationId) const;
    // Row of the island owning the conversation (group or private AI), or -1.
    int rowOf(const QString &conversationId) const;
    qint64 totalUnread(qint64 companionUnread = 0) const;

    void setObserver(InboxRowObserver *observer) { observer_ = observer; }

    // Show the list: loading (or the kept list, ready), then ready or error
    // (with the error's text).
    QCoro::Task<> load();
    // Reload keeping ready on failure (which is thrown).
    QCoro::Task<> refresh();
    // Reload without touching the status; failures are swallowed.
    QCoro::Task<bool> syncLatest(ReadFreshness need = ReadFreshness::Newer);

    void markConversationRead(const QString &conversationId);
    void optimisticMarkRead(const QString &conversationId);
    void bumpLastMessageAt(const QString &conversationId);
    // A message pushed or sent: the row's preview, time and sequence follow a
    // newer message, and its unread count grows when `countsUnread`.
    void applyIncomingMessage(const ImMessage &record, bool countsUnread);
    void applyNotificationSettings(const QString &conversationId, const ConversationNotificationSettings &settings);
    void applyGroupRename(const QString &conversationId, const QString &name);
    void applyAgentRename(const QString &spaceNo, const QString &name);
    void applyAgentReplyMode(const QString &spaceNo, const QString &mode);
    void applyCostume(const QString &spaceNo, const QString &who, const QString &avatar);
    // Removes the island's private AI chat (the user hid it).
    void applyDmHidden(const QString &conversationId);
    // The pinned set changed: sort again.
    void reorder();
    void reset();

signals:
    void statusChanged();
    // Any change of the rows or the unread total.
    void changed();

private:
    QCoro::Task<QList<GroupSummary>> fetch(bool ensure, ReadFreshness need = ReadFreshness::Newer);
    bool applyResult(quint64 generation, const QString &userNo, const QList<GroupSummary> &list);
    // A list from the service arrived: a failed list shows it and is ready.
    void leaveErrorWith(quint64 generation, const QString &userNo, const QList<GroupSummary> &list);
    void applyRows(const QList<GroupSummary> &list);
    // Before the first answer: draws the kept list while `answer` (held by
    // load(), which awaits this) is on its way.
    // `answered`: whether the service's answer has come.
    QCoro::Task<> showKeptList(quint64 generation, QString userNo, std::function<bool()> answered);
    void setStatus(ConversationListStatus status, QString error = {});
    void sortEntries(QList<InboxEntry> &entries) const;
    void applyList(QList<InboxEntry> next);
    void trackBaseline(const QString &conversationId, const std::optional<ConversationNotificationSettings> &before,
                       const std::optional<ConversationNotificationSettings> &after);
    void settleBaselines();
    void checkSessionSpaces();
    InboxEntry makeEntry(const GroupSummary &group, int serverIndex) const;
    // Re-keys row `row` after a change and moves it to its place.
    void updateRow(int row, const std::function<bool(GroupSummary &)> &change);
    void reposition(int row);
    bool before(const InboxEntry &a, const InboxEntry &b) const;
    int rowOfSpace(const QString &spaceNo) const;

    ConversationListDeps deps_;
    InboxRowObserver *observer_ = nullptr;
    ConversationListStatus status_ = ConversationListStatus::Idle;
    QString error_;
    std::exception_ptr failure_;
    QList<InboxEntry> entries_;
    int activeCount_ = 0;
    quint64 generation_ = 0;
    quint64 answers_ = 0; // service answers applied
    quint64 edits_ = 0;   // rows changed in place (by realtime events)
    bool onlyKeptHead_ = false; // the rows are the kept list's first ones
    QHash<QString, qint64> localBumps_;
    QHash<QString, qint64> baselinePending_;
    QHash<QString, UnreadSnapshot> unreadSnapshots_;
    qint64 lastSessionRefreshMs_ = -1;
    // Loads the list did not start (the island gate's retry) end its error too.
    Subscription cardsUpdated_;
};

} // namespace plix
