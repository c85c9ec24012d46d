#pragma once

#include "core/inbox/inbox_row_observer.h"
#include "core/inbox/inbox_rules.h"
#include "core/messages/time_labels.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimeZone>

#include <functional>

namespace plix {

class Clock;
class ConversationListStore;

// What a row needs from outside the list to compose its texts.
struct InboxRowTexts {
    // Locale key to display text.
    std::function<QString(QStringView key)> translate;
    QString locale = QStringLiteral("en-US");
    // Launch setting conversationListConfig.lastMessageTimeEnabled.
    bool showTime = true;
    // Whether a pin change of the conversation waits for the service.
    std::function<bool(const QString &conversationId)> pinUnconfirmed;
    // The composer's unsent text of a conversation (empty: none), shown
    // after "[Draft]" instead of the last message.
    std::function<QString(const QString &conversationId)> draftOf;
};

// What the model shows of one island, composed when the row enters or changes.
struct InboxRowLine {
    QString conversationId, title, preview, timeLabel;
    RowBadge badge;
};
struct InboxRow {
    QString spaceNo;
    InboxRowLine group;
    bool muted = false, pinned = false, pinPending = false, archived = false, hasDirectAi = false;
    InboxRowLine directAi;
    QString directAiSubtitle;
    QStringList avatars;
};

} // namespace plix

// Qt values only: a row moved across a long list shifts memory.
Q_DECLARE_TYPEINFO(plix::InboxRowLine, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(plix::InboxRow, Q_RELOCATABLE_TYPE);

namespace plix {

// The conversation list as a Qt model: one row per island, with the group
// line and the private AI line. Texts, badges and time labels are composed
// when a row enters or changes, so data() only reads. It follows the store's
// row operations one to one (no resets).
class InboxListModel final : public QAbstractListModel, public InboxRowObserver {
    Q_OBJECT
public:
    enum Role {
        SpaceNoRole = Qt::UserRole + 1,
        ConversationIdRole,
        TitleRole,
        PreviewRole,
        TimeLabelRole,
        BadgeKindRole, // "none", "dot" or "count"
        BadgeTextRole,
        MutedRole,
        PinnedRole,
        PinPendingRole, // a pin or unpin not confirmed yet
        ArchivedRole,
        HasDirectAiRole,
        DirectAiConversationIdRole,
        DirectAiTitleRole,
        DirectAiSubtitleRole,
        DirectAiPreviewRole,
        DirectAiTimeLabelRole,
        DirectAiBadgeKindRole,
        DirectAiBadgeTextRole,
        AvatarsRole, // member avatars, the user first
    };
    Q_ENUM(Role)

    // Locale keys the rows use.
    static constexpr QStringView kNoMessagesKey = u"inbox.noMessagesYet";
    static constexpr QStringView kPrivateChatKey = u"inbox.privateChatWithZuvo";
    static constexpr QStringView kIslandOctopusKey = u"inbox.islandOctopus";
    static constexpr QStringView kDraftPrefixKey = u"compose.draftPrefix";

    // The store and the clock must outlive the model.
    InboxListModel(ConversationListStore &store, Clock &clock, InboxRowTexts texts, QObject *parent = nullptr);
    ~InboxListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Composes every row again in `locale` (a new display language, a new day,
    // or a new time zone), telling the views only of the roles that changed.
    void refreshTexts(const QString &locale);
    // Shows or hides the row times (a launch setting), the same way.
    void setShowTime(bool shown);
    // The pin changes waiting for the service changed.
    void refreshPinPending();
    void setDraftSource(std::function<QString(const QString &conversationId)> draftOf);
    // The row showing this conversation composes its preview again.
    void draftChanged(const QString &conversationId);

    void beginInsertRows(int first, int last) override;
    void endInsertRows() override;
    void beginRemoveRows(int first, int last) override;
    void endRemoveRows() override;
    void beginMoveRow(int from, int to) override;
    void endMoveRow() override;
    void rowChanged(int row) override;

private:
    using Line = InboxRowLine;
    using Row = InboxRow;
    // Rows composed together share one "now".
    void startComposing();
    Row compose(int storeRow);
    // Composes every row again, telling the views of the roles that changed.
    void recomposeAll();
    static QVariant roleValue(const Row &row, int role);
    QString timeLabel(const std::optional<QString> &at);
    // The line's preview: the draft when there is one, else the last message.
    QString preview(const QString &conversationId, const QString &lastMessage) const;

    ConversationListStore &store_;
    Clock &clock_;
    InboxRowTexts texts_;
    // Looked up once: asking the system for its zone per label costs more than the label.
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    MessageTimeFormatter times_;
    QList<Row> rows_;
    int pendingFirst_ = -1, pendingLast_ = -1;
};

} // namespace plix
