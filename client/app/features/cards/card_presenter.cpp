/*
 * Turns the cards that messages carry into render trees for chat rows, and carries out the actions
 * taken on them. Reading messages stores their cards and hands them to the sync object; a tree is
 * composed when first asked for and then kept. A change reported by the sync object drops the kept
 * tree and tells the rows to ask again. A message has to pass through the read step before a tree
 * can be had for it.
 */
#include "app/features/cards/card_presenter.h"

#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/overlays/toast_host.h"
#include "core/cards/card_actions.h"
#include "core/cards/card_template.h"
#include "core/logging/categories.h"
#include "core/messages/message_readers.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix::app {

CardPresenter::CardPresenter(CardSync &sync, Router &router, ToastHost &toasts, const LocaleStore &locale,
                             QObject *parent)
    : QObject(parent), sync_(sync), router_(router), toasts_(toasts), locale_(locale) {
    // The kept trees go before the signal, so a row that re-reads its card from the slot gets a
    // new one. Ids not seen here have nothing to drop but stay in the signal.
    connect(&sync_, &CardSync::cardsChanged, this, [this](const QString &conversationId, const QStringList &ids) {
        for (const QString &id : ids) {
            auto it = seen_.find(keyOf(conversationId, id));
            if (it != seen_.end())
                it->tree.reset();
        }
        emit treesChanged(conversationId, ids);
    });
}

// The line break keeps the two ids apart: without it, "c1" with "23" and "c12" with "3" would both
// give "c123".
QString CardPresenter::keyOf(const QString &conversationId, const QString &messageId) {
    return conversationId + u'\n' + messageId;
}

void CardPresenter::messagesRead(const QString &conversationId, const QList<ImMessage> &records) {
    const CardReadTicket ticket = sync_.beginRead(conversationId);
    QList<SeenCard> cards;
    QStringList deferred;
    for (const ImMessage &record : records) {
        if (!record.displayPayload || record.isTerminal())
            continue;
        const QJsonValue card = record.displayPayload->value(u"attachedCard"_s);
        if (!card.isObject())
            continue;
        // A message read again overwrites its one entry, and the tree goes too, since it was made
        // from the old card and text.
        Seen &seen = seen_[keyOf(conversationId, record.messageId)];
        seen.attachedCard = card;
        seen.text = messageText(record);
        seen.tree.reset();
        cards.append({record.messageId, card});
        // Only an explicit null counts as deferred: a missing `data` key reads as Undefined, for
        // which isNull() is false.
        if (card.toObject().value(u"data"_s).isNull())
            deferred.append(record.messageId);
    }
    sync_.applyRead(ticket, cards);
    sync_.seedDeferred(conversationId, deferred);
}

QVariant CardPresenter::treeFor(const ImMessage &record) {
    auto it = seen_.find(keyOf(record.conversationId, record.messageId));
    if (it == seen_.end())
        return {};
    return compose(record.conversationId, record.messageId, *it);
}

QVariant CardPresenter::treeOf(const QString &conversationId, const QString &messageId) {
    auto it = seen_.find(keyOf(conversationId, messageId));
    if (it == seen_.end())
        return {};
    return compose(conversationId, messageId, *it);
}

// The card the state holds (with pending actions shown), else the one the
// message carried. A card that does not resolve leaves the ordinary body.
QVariant CardPresenter::compose(const QString &conversationId, const QString &messageId, Seen &seen) {
    // An invalid QVariant is kept as well, so a card that failed is not resolved and logged again
    // at each read until the tree is reset.
    if (seen.tree)
        return *seen.tree;
    QJsonValue card = seen.attachedCard;
    if (const CardStateEntry *entry = sync_.entry(conversationId, messageId)) {
        if (const auto shown = displayedCard(*entry))
            card = *shown;
    }
    const CardResolution resolution = resolveAttachedCard(card);
    QVariant tree;
    if (resolution.failure) {
        qCInfo(lcApp) << "card not shown:" << cardFailureName(*resolution.failure);
    } else if (resolution.tree) {
        QVariantMap map{{u"root"_s, resolution.tree->root.toVariantMap()},
                        {u"messageText"_s, seen.text},
                        {u"conversationId"_s, conversationId},
                        {u"messageId"_s, messageId}};
        if (!resolution.tree->shell.isEmpty())
            map.insert(u"shell"_s, resolution.tree->shell.toVariantMap());
        tree = map;
    }
    seen.tree = tree;
    return tree;
}

void CardPresenter::setVisible(const QString &conversationId, const QStringList &messageIds,
                               const QString &viewport) {
    sync_.setVisible(conversationId, messageIds, viewport);
}

void CardPresenter::trigger(const QString &conversationId, const QString &messageId, const QVariant &action) {
    const QJsonObject resolved = QJsonObject::fromVariantMap(action.toMap());
    const auto type = checkResolvedCardAction(resolved);
    if (!type)
        return;
    // A navigation action ends at the router and does not reach sync_.
    if (const auto path = cardNavigationPath(resolved, conversationId)) {
        router_.push(*path);
        return;
    }
    act(conversationId, messageId, resolved);
}

// The arguments are copies because the coroutine may still run after trigger() has returned and
// its references are gone.
QCoro::Task<> CardPresenter::act(QString conversationId, QString messageId, QJsonObject action) {
    QPointer<CardPresenter> self(this);
    auto acting = sync_.act(conversationId, messageId, action);
    const CardActOutcome outcome = co_await std::move(acting);
    // The presenter may be deleted during the wait; toasts_ and locale_ are its members, so they
    // are touched only after this check.
    if (!self)
        co_return;
    QString key;
    switch (outcome.result) {
    case CardActResult::ReadOnly:
        key = u"cards.readOnly"_s;
        break;
    case CardActResult::Failed:
    case CardActResult::Unknown:
        key = u"cards.actionFailed"_s;
        break;
    case CardActResult::CapabilityChanged:
        key = u"island.unsupported"_s;
        break;
    // Results not named above leave the key empty, and no toast is shown.
    default:
        break;
    }
    if (!key.isEmpty())
        toasts_.show(locale_.text(key));
}

} // namespace plix::app
