/*
 * Keeps one composed row per store entry and passes the store's row operations on to Qt views. The
 * constructor fills the rows and registers as the store's observer; after that each begin/end pair
 * changes the rows between Qt's own begin and end calls, so views see the row count change at the
 * moment Qt expects. Composing reads the store by row number, so the rows and the store's entries
 * must stay in the same order. Changes from outside the store, such as locale, drafts or pending
 * pins, go through separate methods that compare old and new values or recompose a single row.
 */
#include "core/inbox/inbox_list_model.h"

#include "core/inbox/conversation_list_store.h"
#include "core/inbox/relocating_move.h"
#include "core/messages/message_readers.h"
#include "core/text/bidi_isolate.h"
#include "core/schema/enums.h"
#include "core/sending/chat_drafts.h"
#include "core/time/clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr schema::EnumName<RowBadge::Kind> kBadgeKindNames[] = {
    {"none", RowBadge::Kind::None},
    {"dot", RowBadge::Kind::Dot},
    {"count", RowBadge::Kind::Count},
};

QString badgeKindName(RowBadge::Kind kind) {
    return schema::nameOf(kBadgeKindNames, kind);
}

// A preview that reads "[image]" is a photo only when the message is one: the
// service's placeholder and a text that happens to match look the same. A
// text of several lines shows them joined on the row's one line.
QString rowPreview(const std::optional<QString> &preview, const std::optional<QString> &type,
                   const Translate &translate) {
    // A missing preview and an empty one both show the "no messages" text.
    if (!preview || preview->isEmpty())
        return translate(InboxListModel::kNoMessagesKey);
    return localizeTypePlaceholder(type.value_or(QString()), *preview, translate).simplified();
}

} // namespace

// The time formatter reads the stored texts and zone, which are declared before it and so are
// initialized first; the texts parameter has been moved from by then.
InboxListModel::InboxListModel(ConversationListStore &store, Clock &clock, InboxRowTexts texts, QObject *parent)
    : QAbstractListModel(parent), store_(store), clock_(clock), texts_(std::move(texts)),
      times_(clock_.wallMs(), texts_.locale, zone_) {
    // With a fallback that shows the key itself, compose() can call translate without checking it.
    if (!texts_.translate)
        texts_.translate = [](QStringView key) { return key.toString(); };
    for (int i = 0; i < store_.entries().size(); ++i)
        rows_.append(compose(i));
    // Registered after the initial rows are in place, so the first operation reported finds a full
    // list.
    store_.setObserver(this);
}

InboxListModel::~InboxListModel() {
    // The store outlives the model, so it must let go of the pointer here.
    store_.setObserver(nullptr);
}

int InboxListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant InboxListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    return roleValue(rows_[index.row()], role);
}

// Takes the row as an argument so that recomposeAll() can compare an old and a new row by the same
// values data() hands out.
QVariant InboxListModel::roleValue(const Row &r, int role) {
    switch (role) {
    case SpaceNoRole:
        return r.spaceNo;
    case ConversationIdRole:
        return r.group.conversationId;
    case Qt::DisplayRole:
    case TitleRole:
        return r.group.title;
    case PreviewRole:
        return r.group.preview;
    case TimeLabelRole:
        return r.group.timeLabel;
    case BadgeKindRole:
        return badgeKindName(r.group.badge.kind);
    case BadgeTextRole:
        return r.group.badge.text;
    case MutedRole:
        return r.muted;
    case PinnedRole:
        return r.pinned;
    case PinPendingRole:
        return r.pinPending;
    case ArchivedRole:
        return r.archived;
    case HasDirectAiRole:
        return r.hasDirectAi;
    case DirectAiConversationIdRole:
        return r.directAi.conversationId;
    case DirectAiTitleRole:
        return r.directAi.title;
    case DirectAiSubtitleRole:
        return r.directAiSubtitle;
    case DirectAiPreviewRole:
        return r.directAi.preview;
    case DirectAiTimeLabelRole:
        return r.directAi.timeLabel;
    case DirectAiBadgeKindRole:
        return badgeKindName(r.directAi.badge.kind);
    case DirectAiBadgeTextRole:
        return r.directAi.badge.text;
    case AvatarsRole:
        return r.avatars;
    default:
        return {};
    }
}

QHash<int, QByteArray> InboxListModel::roleNames() const {
    return {{SpaceNoRole, "spaceNo"},
            {ConversationIdRole, "conversationId"},
            {TitleRole, "title"},
            {PreviewRole, "preview"},
            {TimeLabelRole, "timeLabel"},
            {BadgeKindRole, "badgeKind"},
            {BadgeTextRole, "badgeText"},
            {MutedRole, "muted"},
            {PinnedRole, "pinned"},
            {PinPendingRole, "pinPending"},
            {ArchivedRole, "archived"},
            {HasDirectAiRole, "hasDirectAi"},
            {DirectAiConversationIdRole, "directAiConversationId"},
            {DirectAiTitleRole, "directAiTitle"},
            {DirectAiSubtitleRole, "directAiSubtitle"},
            {DirectAiPreviewRole, "directAiPreview"},
            {DirectAiTimeLabelRole, "directAiTimeLabel"},
            {DirectAiBadgeKindRole, "directAiBadgeKind"},
            {DirectAiBadgeTextRole, "directAiBadgeText"},
            {AvatarsRole, "avatars"}};
}

void InboxListModel::startComposing() {
    // Reads the clock once per batch; compose() then takes its "now" from the formatter.
    times_.setNow(clock_.wallMs());
}

QString InboxListModel::timeLabel(const std::optional<QString> &at) {
    if (!texts_.showTime)
        return {};
    const qint64 ms = timestampMs(at);
    // timestampMs() gives 0 for a missing or unreadable time, which shows as no label instead of a
    // date in 1970.
    return ms > 0 ? times_.format(ms) : QString();
}

InboxListModel::Row InboxListModel::compose(int storeRow) {
    const InboxEntry &entry = store_.entries()[storeRow];
    const GroupSummary &g = entry.group;
    // The formatter's own "now", so a row's mute state and its time labels are judged at the same
    // moment.
    const qint64 now = times_.nowMs();
    Row r;
    r.spaceNo = g.spaceNo;
    // A timed mute is evaluated here only, so when it runs out the row keeps its old state until
    // it is composed again.
    r.muted = isConversationMuted(g.notificationSettings, now);
    r.pinned = entry.pinned;
    r.archived = g.isArchived();
    // An archived row is not marked as pending. refreshPinPending() repeats this condition, so the
    // two must change together.
    r.pinPending = !r.archived && texts_.pinUnconfirmed && texts_.pinUnconfirmed(g.conversationId);
    // Names, titles and previews come from peers: each is its own bidi run,
    // so none can reorder the line it is shown in.
    r.group = {g.conversationId, isolateBidi(g.displayName),
               preview(g.conversationId, rowPreview(g.lastMessagePreview, g.lastMessageType, texts_.translate)),
               timeLabel(g.lastMessageAt), rowBadge(g.unreadCount, r.muted)};
    if (g.directAi) {
        r.hasDirectAi = true;
        const QString agent = g.agentName.value_or(QString());
        // The private line is badged as unmuted whatever the group's settings: with 3 unread in
        // each conversation, a muted island shows a dot on the group line and "3" on this one.
        r.directAi = {g.directAi->conversationId,
                      agent.isEmpty() ? texts_.translate(kPrivateChatKey) : isolateBidi(agent),
                      preview(g.directAi->conversationId, rowPreview(g.directAi->lastMessagePreview,
                                                                     g.directAi->lastMessageType, texts_.translate)),
                      timeLabel(g.directAi->lastMessageAt), rowBadge(g.directAi->unreadCount, false)};
        r.directAiSubtitle = texts_.translate(kIslandOctopusKey);
    }
    // A member without an avatar adds an empty string, so the list keeps one entry per member in
    // member order.
    for (const ImParticipantItem &member : g.members)
        r.avatars.append(member.avatar.value_or(QString()));
    return r;
}

QString InboxListModel::preview(const QString &conversationId, const QString &lastMessage) const {
    // The draft source is optional and may be set later through setDraftSource().
    const QString draft = texts_.draftOf ? texts_.draftOf(conversationId) : QString();
    if (draft.isEmpty())
        return isolateBidi(lastMessage);
    const QString prefix = texts_.translate ? texts_.translate(kDraftPrefixKey) : kDraftPrefixKey.toString();
    // Only the draft's text is isolated; the translated prefix stays outside, so the peer or user
    // text cannot pull it out of place.
    return prefix + u' ' + isolateBidi(ChatDrafts::previewOf(draft));
}

void InboxListModel::setDraftSource(std::function<QString(const QString &)> draftOf) {
    texts_.draftOf = std::move(draftOf);
    recomposeAll();
}

void InboxListModel::draftChanged(const QString &conversationId) {
    // Matches the group line or the private line and stops at the first row found. A conversation
    // that is not in the list changes nothing.
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].group.conversationId == conversationId
            || (rows_[i].hasDirectAi && rows_[i].directAi.conversationId == conversationId)) {
            rowChanged(i);
            return;
        }
    }
}

void InboxListModel::refreshTexts(const QString &locale) {
    texts_.locale = locale;
    // The zone is read again before the formatter is rebuilt from it. The new formatter also takes
    // the current time, so startComposing() is not needed.
    zone_ = QTimeZone::systemTimeZone();
    times_ = MessageTimeFormatter(clock_.wallMs(), texts_.locale, zone_);
    recomposeAll();
}

void InboxListModel::setShowTime(bool shown) {
    if (texts_.showTime == shown)
        return;
    texts_.showTime = shown;
    recomposeAll();
}

void InboxListModel::refreshPinPending() {
    for (int i = 0; i < rows_.size(); ++i) {
        Row &row = rows_[i];
        // Updates the flag in place and signals only the rows where it differs, without composing
        // their texts again.
        const bool pending = !row.archived && texts_.pinUnconfirmed && texts_.pinUnconfirmed(row.group.conversationId);
        if (pending == row.pinPending)
            continue;
        row.pinPending = pending;
        emit dataChanged(index(i), index(i), {PinPendingRole});
    }
}

void InboxListModel::recomposeAll() {
    const QList<int> roles = roleNames().keys();
    // Collects the union of changed roles over the whole list, so each role is compared only until
    // one row differs in it.
    QList<int> changed;
    for (int i = 0; i < rows_.size(); ++i) {
        Row next = compose(i);
        for (int role : roles) {
            if (!changed.contains(role) && roleValue(rows_[i], role) != roleValue(next, role))
                changed.append(role);
        }
        rows_[i] = std::move(next);
    }
    // An empty list ends here too, so the last index below is not negative.
    if (changed.isEmpty())
        return;
    // DisplayRole returns the title but is not in roleNames(), so the loop above does not find it.
    if (changed.contains(TitleRole))
        changed.append(Qt::DisplayRole);
    // The keys come from a hash in no fixed order; sorting makes the signal's role list
    // predictable.
    std::sort(changed.begin(), changed.end());
    // One signal spans all rows: if only row 3 got a new time label, views are told that
    // TimeLabelRole changed from the first row to the last.
    emit dataChanged(index(0), index(int(rows_.size()) - 1), changed);
}

void InboxListModel::beginInsertRows(int first, int last) {
    // The rows can be composed only once the store has the entries, so the range is kept for
    // endInsertRows().
    pendingFirst_ = first;
    pendingLast_ = last;
    QAbstractListModel::beginInsertRows({}, first, last);
}

void InboxListModel::endInsertRows() {
    // The store holds the new entries now.
    QList<Row> added;
    added.reserve(pendingLast_ - pendingFirst_ + 1);
    startComposing();
    for (int i = pendingFirst_; i <= pendingLast_; ++i)
        added.append(compose(i));
    // Opens the whole gap at once, so later rows shift a single time. Inserting 2 to 4 composes
    // three rows, moves the old row 2 to 5 and fills the gap.
    rows_.insert(pendingFirst_, added.size(), Row());
    std::move(added.begin(), added.end(), rows_.begin() + pendingFirst_);
    QAbstractListModel::endInsertRows();
}

void InboxListModel::beginRemoveRows(int first, int last) {
    QAbstractListModel::beginRemoveRows({}, first, last);
    // Removal needs nothing from the store, so the rows go at once, still ahead of Qt's end call.
    rows_.remove(first, last - first + 1);
}

void InboxListModel::endRemoveRows() {
    QAbstractListModel::endRemoveRows();
}

void InboxListModel::beginMoveRow(int from, int to) {
    // Qt names the destination as the row before which it lands, counted
    // before the move.
    QAbstractListModel::beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    relocatingMove(rows_, from, to);
}

void InboxListModel::endMoveRow() {
    QAbstractListModel::endMoveRows();
}

void InboxListModel::rowChanged(int row) {
    startComposing();
    rows_[row] = compose(row);
    // No roles are named, which tells views that any of them may have changed.
    emit dataChanged(index(row), index(row));
}

} // namespace plix
