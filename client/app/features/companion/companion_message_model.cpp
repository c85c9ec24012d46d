/*
 * Presents the companion's text messages through the role names shared with the timeline,
 * answering roles that text rows do not use with fixed empty values. setRows() takes the complete
 * new list and works out the smallest model signal that fits, so delegates and scroll position
 * survive ordinary updates.
 */
#include "app/features/companion/companion_message_model.h"

using namespace Qt::StringLiterals;

namespace plix::app {

int CompanionMessageModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: rows sit under the invalid root index and have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CompanionMessageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const CompanionRow &r = rows_.at(index.row());
    switch (role) {
    case MessageIdRole: return r.messageId;
    case ClientMessageIdRole: return r.clientMessageId;
    case KindRole: return u"text"_s;
    case TextRole: return r.text;
    case SenderNameRole: return r.senderName;
    case SenderAvatarRole: return QString();
    case SenderRoleRole: return r.mine ? u"me"_s : u"agent"_s;
    case MineRole: return r.mine;
    case ShowSenderRole: return r.showSender;
    case TimeTextRole: return r.timeText;
    case SentAtRole: return r.sentAt;
    case MediaRole: return QVariantMap();
    // A null pointer variant reaches QML as null, whereas a default QVariant would be undefined.
    case CardRole: return QVariant::fromValue(nullptr);
    case ReactionsRole: return QVariantList();
    case QuoteRole: return QVariant::fromValue(nullptr);
    case SendStateRole: return r.sendState;
    case UploadProgressRole: return 0.0;
    case RetryableRole: return r.retryable;
    case HighlightedRole: return false;
    case EditedRole: return false;
    default: return {};
    }
}

QHash<int, QByteArray> CompanionMessageModel::roleNames() const {
    return messageRowRoleNames();
}

void CompanionMessageModel::setRows(QList<CompanionRow> rows) {
    const auto sameRow = [](const CompanionRow &a, const CompanionRow &b) {
        // A send's echo and the message that confirms it are one row.
        return (!a.messageId.isEmpty() && a.messageId == b.messageId)
               || (!a.clientMessageId.isEmpty() && a.clientMessageId == b.clientMessageId);
    };
    const qsizetype kept = std::min(rows_.size(), rows.size());
    bool prefix = true;
    for (qsizetype i = 0; i < kept && prefix; ++i)
        prefix = sameRow(rows_.at(i), rows.at(i));
    // Updating in place needs the old rows to be a prefix of the new ones by id; a shorter list or
    // a different row at any position resets.
    if (!prefix || rows.size() < rows_.size()) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // Contents are compared separately from identity, so a confirmed send changes its row without
    // replacing it.
    for (qsizetype i = 0; i < kept; ++i) {
        if (rows_.at(i) != rows.at(i)) {
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (rows.size() > rows_.size()) {
        // The range is inclusive: going from 3 rows to 5 announces 3 to 4.
        beginInsertRows({}, int(rows_.size()), int(rows.size() - 1));
        rows_.append(rows.mid(rows_.size()));
        endInsertRows();
    }
}

} // namespace plix::app
