#pragma once

#include "app/features/chat/rows/message_row_roles.h"
#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QVariantMap>

namespace plix::app {

// One row of the companion chat, composed once when it enters the model.
struct CompanionRow {
    QString messageId;
    QString clientMessageId;
    QString text;
    QString senderName;
    bool mine = false;
    bool showSender = false;
    QString timeText;
    double sentAt = 0;
    QString sendState; // "", "sending" or "failed"
    bool retryable = false;
    bool operator==(const CompanionRow &) const = default;
};

// The companion chat's rows with the timeline's role names, oldest first, so
// the chat's message row drops in as the delegate. Rows are text only; the
// roles for media, cards, reactions and quotes stay empty.
class CompanionMessageModel final : public QAbstractListModel, public MessageRowRoles {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rows appended at the end are inserted, changed rows are updated;
    // anything else (a clear, older history) resets.
    void setRows(QList<CompanionRow> rows);
    const QList<CompanionRow> &rows() const { return rows_; }

private:
    QList<CompanionRow> rows_;
};

} // namespace plix::app
