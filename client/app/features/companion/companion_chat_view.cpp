/*
 * Builds the companion chat's rows from the store and sends the user's texts through it. Each
 * change of the store runs rebuild(), which makes the whole row list anew: accepted messages
 * first, then pending ones. The looking mark is held in lookingSince_, a sequence number, or -1
 * when off; runSend() sets it, and a newer agent message, the timeout, a refused send, a cleared
 * history or another conversation takes it away. Focus is reported per conversation, so a change
 * of id withdraws the old vote before casting the new one.
 */
#include "app/features/companion/companion_chat_view.h"

#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "core/companion/companion_rules.h"
#include "core/companion/companion_store.h"
#include "core/env/server_timestamp.h"
#include "core/http/app_activity.h"
#include "core/messages/time_labels.h"
#include "core/text/trim.h"
#include "core/time/clock.h"

#include <QtCore/QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::app {

CompanionChatView::CompanionChatView(Deps deps, QObject *screen)
    : ScreenViewModel(screen), deps_(std::move(deps)), lookingTimeout_(deps_.clock->createTimer(this)) {
    // The timer has already fired, so only the mark is reset; no row depends on it and no rebuild
    // is needed.
    connect(lookingTimeout_.get(), &Timer::timeout, this, [this] {
        lookingSince_ = -1;
        emit changed();
    });
    connect(deps_.store, &CompanionStore::changed, this, &CompanionChatView::rebuild);
    connect(deps_.activity, &AppActivity::activeChanged, this, &CompanionChatView::updateFocus);
    clearRevision_ = deps_.store->historyClearRevision();
    rebuild();
}

CompanionChatView::~CompanionChatView() {
    // Withdraws this view's vote, which would otherwise still count as focus after the view is
    // gone.
    deps_.reportFocus(this, conversationId_, false);
}

QString CompanionChatView::outgoingText(const QString &text) {
    QString out = text;
    // Removed before trimming, so that blanks beside the character go too: a text of a space,
    // U+FFFC, a space and "hi" becomes "hi". A text of such characters alone ends up empty and
    // send() refuses it.
    out.remove(QChar(0xFFFC));
    return trim(out);
}

QString CompanionChatView::phase() const {
    switch (deps_.store->status()) {
    case CompanionStatus::Unavailable:
        return u"terminal"_s;
    case CompanionStatus::Error:
        return u"error"_s;
    case CompanionStatus::Ready:
        // The history's state counts only once the companion itself is ready; until both are, the
        // phase stays "loading" unless one reports an error.
        switch (deps_.store->historyStatus()) {
        case CompanionHistoryStatus::Ready:
            return u"ready"_s;
        case CompanionHistoryStatus::Error:
            return u"error"_s;
        case CompanionHistoryStatus::Loading:
            break;
        }
        break;
    default:
        break;
    }
    return u"loading"_s;
}

QString CompanionChatView::title() const {
    return deps_.locale->text(u"companion.name"_s);
}

bool CompanionChatView::canLoadOlder() const {
    return deps_.store->nextBeforeSeq().has_value();
}

bool CompanionChatView::retryable() const {
    return deps_.store->status() != CompanionStatus::Unavailable;
}

void CompanionChatView::rebuild() {
    const CompanionStore &store = *deps_.store;
    const QString id = store.summary() ? store.summary()->conversationId.value_or(QString()) : QString();
    if (id != conversationId_ || store.historyClearRevision() != clearRevision_) {
        // Another conversation or a cleared history: the mark goes.
        stopLooking();
        clearRevision_ = store.historyClearRevision();
        // Must run while conversationId_ still names the old conversation; updateFocus() below
        // then votes for the new one.
        if (id != conversationId_)
            deps_.reportFocus(this, conversationId_, false);
        conversationId_ = id;
        updateFocus();
    }

    // Made anew for each rebuild, so the time labels are relative to the present clock and
    // language.
    MessageTimeFormatter times(deps_.clock->wallMs(), deps_.locale->language());
    const QString agentName = title();
    QList<CompanionRow> rows;
    rows.reserve(store.messages().size() + store.pending().size());
    QString previousSender;
    for (const CompanionMessage &m : store.messages()) {
        CompanionRow row;
        row.messageId = m.messageId;
        row.clientMessageId = m.clientMessageId.value_or(QString());
        row.text = m.text;
        row.mine = store.isOwn(m);
        row.senderName = row.mine ? deps_.ownName : agentName;
        const QString sender = row.mine ? u"me"_s : u"agent"_s;
        // True where the sender differs from the row before: agent, agent, me gives true, false,
        // true. The first row always shows its sender, as previousSender starts empty.
        row.showSender = sender != std::exchange(previousSender, sender);
        if (m.serverReceivedAt) {
            const double at = parseServerTimestampMs(*m.serverReceivedAt);
            // A timestamp that can't be parsed leaves the row without a time label and with sentAt
            // at 0.
            if (std::isfinite(at)) {
                row.sentAt = at;
                row.timeText = times.format(qint64(at));
            }
        }
        rows.append(row);
        // With lookingSince_ at 41, an agent message numbered 42 ends the mark, while one numbered
        // 41 or an own message doesn't.
        if (!row.mine && lookingSince_ >= 0 && m.conversationSeq > lookingSince_)
            stopLooking();
    }
    for (const CompanionPending &p : store.pending()) {
        CompanionRow row;
        row.clientMessageId = p.clientMessageId;
        row.text = p.text;
        row.mine = true;
        row.senderName = deps_.ownName;
        // Continues the run from the accepted messages: a pending row right after an own message
        // doesn't repeat the sender.
        row.showSender = u"me"_s != std::exchange(previousSender, u"me"_s);
        row.sentAt = double(p.createdAt);
        row.timeText = times.format(p.createdAt);
        row.sendState = p.status == CompanionPendingStatus::Failed ? u"failed"_s
                        : p.status == CompanionPendingStatus::Sending ? u"sending"_s
                                                                       : QString();
        row.retryable = p.status == CompanionPendingStatus::Failed;
        rows.append(row);
    }
    model_.setRows(std::move(rows));
    emit changed();
}

// Emits nothing itself; its callers emit changed() once their other state is settled.
void CompanionChatView::stopLooking() {
    lookingSince_ = -1;
    lookingTimeout_->stop();
}

void CompanionChatView::setShown(bool shown) {
    shown_ = shown;
    updateFocus();
}

void CompanionChatView::updateFocus() {
    if (!conversationId_.isEmpty())
        deps_.reportFocus(this, conversationId_, shown_ && deps_.activity->isActive());
}

bool CompanionChatView::send(const QString &text) {
    const QString outgoing = outgoingText(text);
    if (outgoing.isEmpty() || conversationId_.isEmpty())
        return false;
    // The id is made once per text, and retry() sends under the same one. True means that the send
    // has started, not that it was accepted.
    [[maybe_unused]] auto task = runSend(QUuid::createUuid().toString(QUuid::WithoutBraces), outgoing);
    return true;
}

void CompanionChatView::retry(const QString &clientMessageId) {
    for (const CompanionPending &p : deps_.store->pending()) {
        if (p.clientMessageId == clientMessageId && p.status == CompanionPendingStatus::Failed) {
            // The coroutine takes its arguments by value, so it doesn't depend on the store's
            // entry while it waits. Returning at once also avoids stepping on through a list that
            // the send may change.
            [[maybe_unused]] auto task = runSend(p.clientMessageId, p.text);
            return;
        }
    }
}

QCoro::Task<> CompanionChatView::runSend(QString clientMessageId, QString text) {
    const AbortSignal signal = lifetime();
    // Read before the send, because the answer can arrive during the wait. With 40 here, an answer
    // numbered 42 already listed on acceptance counts as newer and no mark is set. Read
    // afterwards, the cursor could already include that answer, and the mark would stay until the
    // timeout.
    const qint64 highest = deps_.store->cursor().value_or(0);
    auto sending = deps_.store->sendText(conversationId_, clientMessageId, text);
    const bool accepted = co_await std::move(sending);
    if (signal.aborted())
        co_return;
    if (!accepted) {
        stopLooking();
        emit changed();
        co_return;
    }
    // Looking until the agent's next message, unless it already came.
    bool answered = false;
    for (const CompanionMessage &m : deps_.store->messages())
        answered = answered || (!deps_.store->isOwn(m) && m.conversationSeq > highest);
    if (!answered) {
        // Without a cursor this is 0, which still counts as looking, since only negative values
        // mean off.
        lookingSince_ = highest;
        lookingTimeout_->start(companion::kLookingAfterSendMs);
    }
    emit changed();
}

void CompanionChatView::loadOlder() {
    [[maybe_unused]] auto task = deps_.store->loadOlder();
}

void CompanionChatView::reload() {
    [[maybe_unused]] auto task = deps_.store->refresh();
}

void CompanionChatView::openSettings() {
    deps_.router->push(u"/chat/big-octopus/settings"_s);
}

} // namespace plix::app
