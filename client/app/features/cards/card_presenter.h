#pragma once

#include "core/cards/card_sync.h"
#include "core/messages/message_record.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace plix::app {

class LocaleStore;
class Router;
class ToastHost;

// What the chat needs of cards: a message's render tree for its row, the
// visible messages, and the actions a card's row hands back.
//
// The timeline's model calls messagesRead() with every page or event it
// merges, treeFor() when it composes a row (an invalid QVariant: no card to
// draw), and re-reads the `card` role of the rows treesChanged() names. The
// chat screen calls setVisible() for the rows on screen and trigger() from
// MessageRow.cardActionTriggered.
class CardPresenter : public QObject {
    Q_OBJECT
public:
    CardPresenter(CardSync &sync, Router &router, ToastHost &toasts, const LocaleStore &locale,
                  QObject *parent = nullptr);

    void messagesRead(const QString &conversationId, const QList<ImMessage> &records);
    QVariant treeFor(const ImMessage &record);
    // Another account: nothing seen so far is shown again.
    void clear() { seen_.clear(); }

    // The tree of a message seen through messagesRead, or an invalid QVariant.
    Q_INVOKABLE QVariant treeOf(const QString &conversationId, const QString &messageId);
    Q_INVOKABLE void setVisible(const QString &conversationId, const QStringList &messageIds,
                                const QString &viewport);
    // Opens the screen of a navigation action, or performs a service action.
    Q_INVOKABLE void trigger(const QString &conversationId, const QString &messageId, const QVariant &action);

signals:
    void treesChanged(const QString &conversationId, const QStringList &messageIds);

private:
    struct Seen {
        QJsonValue attachedCard;
        QString text;
        std::optional<QVariant> tree; // cached until the card changes
    };
    static QString keyOf(const QString &conversationId, const QString &messageId);
    QVariant compose(const QString &conversationId, const QString &messageId, Seen &seen);
    QCoro::Task<> act(QString conversationId, QString messageId, QJsonObject action);

    CardSync &sync_;
    Router &router_;
    ToastHost &toasts_;
    const LocaleStore &locale_;
    QHash<QString, Seen> seen_;
};

} // namespace plix::app
