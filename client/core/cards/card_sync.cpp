/*
 * Keeps cards current from three sources: message reads bracketed by beginRead and applyRead,
 * batched state reads, and the answers to actions. All three draw numbers from seq_, which lets
 * mergeCardState turn away late answers. An invalidation raises an entry's inv counter, schedule
 * arms the conversation's timer when a stale card is visible or forced, and startRead sends a
 * batch through read, which schedules again when it ends. act shows an action at once and queues
 * perform to send it. After waiting for the service, read and perform check the lifetime signal
 * and the generation before they touch shared state.
 */
#include "core/cards/card_sync.h"

#include "core/cards/card_actions.h"
#include "core/cards/cards_api.h"
#include "core/logging/categories.h"
#include "core/time/clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUuid>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The counter is shared by all conversations, so one created again after reset() cannot carry the
// generation that an older coroutine remembers.
quint64 nextGeneration() {
    static quint64 counter = 0;
    return ++counter;
}

bool sharesDep(const QStringList &a, const QStringList &b) {
    return std::any_of(a.begin(), a.end(), [&b](const QString &dep) { return b.contains(dep); });
}

} // namespace

// Everything known about one conversation. It is held by shared_ptr because read() keeps it alive
// across its wait, even when reset() has removed it from the map.
struct CardSync::Conversation {
    bool disabled = false;
    quint64 generation = nextGeneration();
    QHash<QString, CardStateEntry> entries;
    // Message ids by viewport name. A card counts as visible while at least one viewport lists it.
    QHash<QString, QSet<QString>> viewports;
    // Messages to read even when they are not visible. They skip the read delay and the back-off,
    // but not the read spacing or the reconnect spread.
    QSet<QString> forced;
    // Start of the current wait. It stays put while more requests arrive, so a stream of
    // invalidations cannot keep pushing the read back.
    std::optional<qint64> requestedAt; // monotonic ms
    std::optional<qint64> lastReadAt;
    int failures = 0;
    qint64 backoffUntil = 0;
    qint64 reconnectUntil = 0;
    bool reading = false;
    std::unique_ptr<Timer> timer;
    // Covers the state reads and the actions of this conversation, so one abort cancels both.
    AbortController requests;

    bool visible(const QString &messageId) const {
        for (const QSet<QString> &ids : viewports) {
            if (ids.contains(messageId))
                return true;
        }
        return false;
    }
};

// deps_ is declared before expiryTimer_, so the clock is already in place when the timer is
// created. The clock must not be null.
CardSync::CardSync(CardSyncDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)), expiryTimer_(deps_.clock->createTimer()),
      actions_(std::make_unique<KeyedSerialQueue>()) {
    connect(expiryTimer_.get(), &Timer::timeout, this, &CardSync::expire);
}

CardSync::~CardSync() {
    for (const auto &conversation : std::as_const(conversations_))
        conversation->requests.abort();
}

// Creates the conversation on first use. The reference outlasts a rehash of the map, since the map
// holds only the pointer, but it ends with reset().
CardSync::Conversation &CardSync::conversation(const QString &conversationId) {
    auto &slot = conversations_[conversationId];
    if (!slot) {
        slot = std::make_shared<Conversation>();
        // Unparented: a read in flight may hold the conversation past this object.
        slot->timer = deps_.clock->createTimer();
        // Captures the id and not the object, so a timeout looks the conversation up again.
        connect(slot->timer.get(), &Timer::timeout, this, [this, conversationId] { startRead(conversationId); });
    }
    return *slot;
}

CardSync::Conversation *CardSync::find(const QString &conversationId) const {
    const auto it = conversations_.constFind(conversationId);
    return it == conversations_.constEnd() ? nullptr : it->get();
}

CardAccess CardSync::accessOf(const QString &conversationId) const {
    return deps_.access ? deps_.access(conversationId) : CardAccess{};
}

// The pointer leads into a hash, so it must not be kept across calls that add or clear entries.
const CardStateEntry *CardSync::entry(const QString &conversationId, const QString &messageId) const {
    const Conversation *c = find(conversationId);
    if (!c)
        return nullptr;
    const auto it = c->entries.constFind(messageId);
    return it == c->entries.constEnd() ? nullptr : &*it;
}

bool CardSync::isDisabled(const QString &conversationId) const {
    const Conversation *c = find(conversationId);
    return c && c->disabled;
}

bool CardSync::isReading(const QString &conversationId) const {
    const Conversation *c = find(conversationId);
    return c && c->reading;
}

// Call this before the message read is sent. The number and the inv snapshot must describe the
// moment the read began, or changes made during the read would look already covered.
CardReadTicket CardSync::beginRead(const QString &conversationId) {
    CardReadTicket ticket{conversationId, ++seq_, accountGeneration_, {}};
    if (const Conversation *c = find(conversationId)) {
        for (auto it = c->entries.begin(); it != c->entries.end(); ++it)
            ticket.invAtStart.insert(it.key(), it->inv);
    }
    return ticket;
}

void CardSync::applyRead(const CardReadTicket &ticket, const QList<SeenCard> &cards) {
    if (ticket.generation != accountGeneration_ || cards.isEmpty())
        return;
    Conversation &c = conversation(ticket.conversationId);
    const CardAccess access = accessOf(ticket.conversationId);
    QStringList changed;
    for (const SeenCard &seen : cards) {
        // Checked before the entry is touched, so a card that does not validate neither creates an
        // entry nor reopens a disabled conversation.
        const auto read = readAttachedCard(seen.attachedCard);
        if (!read)
            continue;
        if (c.disabled) {
            // A full card shows that cards work again. A deferred one is enough only in a
            // cross-region conversation.
            const bool reopens = read->kind == AttachedCardKind::Full ||
                                 (access.crossRegion && read->kind == AttachedCardKind::Deferred);
            if (!reopens)
                continue;
            c.disabled = false;
            c.generation = nextGeneration();
        }
        CardStateEntry &entry = c.entries[seen.messageId];
        // A message unknown at the start counts as 0. A new entry also has inv 0 and becomes
        // fresh, while one created and invalidated during the read has inv 1 and stays stale.
        const CardMergeStamp stamp{ticket.seq, ticket.invAtStart.value(seen.messageId, 0)};
        if (mergeCardState(entry, seen.attachedCard, stamp, deps_.clock->wallMs(), CardMergeKind::Read))
            changed.append(seen.messageId);
    }
    if (!changed.isEmpty())
        emit cardsChanged(ticket.conversationId, changed);
    rescheduleExpiry();
    schedule(ticket.conversationId);
}

// Marks the card stale without arming a timer; the caller has to call schedule() afterwards.
void CardSync::invalidate(Conversation &c, const QString &messageId, bool force) {
    auto it = c.entries.find(messageId);
    if (it == c.entries.end())
        return;
    ++it->inv;
    if (force)
        c.forced.insert(messageId);
}

void CardSync::invalidateDeps(const QStringList &deps) {
    for (auto it = conversations_.begin(); it != conversations_.end(); ++it) {
        bool any = false;
        for (auto entry = (*it)->entries.begin(); entry != (*it)->entries.end(); ++entry) {
            if (sharesDep(entry->deps, deps)) {
                ++entry->inv;
                any = true;
            }
        }
        if (any)
            schedule(it.key());
    }
}

// Works only on entries that exist, so it has to follow the applyRead that created them. Entries
// with an applied card or with dependencies of their own are left alone.
void CardSync::seedDeferred(const QString &conversationId, const QStringList &messageIds) {
    Conversation *c = find(conversationId);
    if (!c)
        return;
    const QString dep = u"reminders:"_s + conversationId;
    for (const QString &id : messageIds) {
        auto it = c->entries.find(id);
        if (it != c->entries.end() && !it->applied && it->deps.isEmpty())
            it->deps = {dep};
    }
}

void CardSync::retry(const QString &conversationId) {
    Conversation *c = find(conversationId);
    if (!c || c->disabled)
        return;
    c->failures = 0;
    c->backoffUntil = 0;
    // Forced, so failed cards are read again even when they have scrolled out of view.
    for (auto it = c->entries.begin(); it != c->entries.end(); ++it) {
        if (it->readError)
            invalidate(*c, it.key(), true);
    }
    schedule(conversationId);
}

void CardSync::setVisible(const QString &conversationId, const QStringList &messageIds, const QString &viewport) {
    Conversation &c = conversation(conversationId);
    QSet<QString> now(messageIds.begin(), messageIds.end());
    const qint64 wall = deps_.clock->wallMs();
    for (const QString &id : messageIds) {
        // Tests the viewports as they were before this call. Storing the new set first would make
        // each id look visible already, and no card would be checked on coming into view.
        if (c.visible(id))
            continue;
        const auto it = c.entries.constFind(id);
        if (it == c.entries.constEnd())
            continue;
        // A card validated 30,000 ms ago is still accepted, one validated 30,001 ms ago is read
        // again. A card that was never validated is always invalidated here.
        if (!it->lastValidatedAt || wall - *it->lastValidatedAt > kRevalidateAfterMs)
            invalidate(c, id, false);
    }
    if (now.isEmpty())
        c.viewports.remove(viewport);
    else
        c.viewports.insert(viewport, std::move(now));
    schedule(conversationId);
}

void CardSync::invalidateAll(Invalidation reason) {
    const qint64 now = deps_.clock->monotonicMs();
    for (auto it = conversations_.begin(); it != conversations_.end(); ++it) {
        Conversation &c = **it;
        for (auto entry = c.entries.begin(); entry != c.entries.end(); ++entry)
            ++entry->inv;
        if (reason == Invalidation::Reconnect) {
            // Each conversation draws its own delay, so they do not all read at once after a
            // reconnection. A draw of 0.5 holds reads for 1,000 ms, and without a random source
            // there is no delay.
            const double spread = deps_.random ? deps_.random() : 0.0;
            c.reconnectUntil = now + qint64(spread * double(kReconnectSpreadMs));
        }
        schedule(it.key());
    }
}

// Works out from the current state when the next read is due and restarts the timer, so it can be
// called after any change. During a read it does nothing, because read() calls it again at the
// end.
void CardSync::schedule(const QString &conversationId) {
    Conversation *c = find(conversationId);
    if (!c || c->reading)
        return;
    bool any = false;
    bool forced = false;
    const CardAccess access = c->disabled ? CardAccess{} : accessOf(conversationId);
    if (!c->disabled && (!access.crossRegion || access.read)) {
        for (auto it = c->entries.cbegin(); it != c->entries.cend(); ++it) {
            if (!it->stale() || it->inflight)
                continue;
            const bool isForced = c->forced.contains(it.key());
            if (isForced || c->visible(it.key())) {
                any = true;
                forced |= isForced;
            }
        }
    }
    // Clearing requestedAt gives the next request a full delay of its own.
    if (!any) {
        c->timer->stop();
        c->requestedAt.reset();
        return;
    }
    const qint64 now = deps_.clock->monotonicMs();
    if (!c->requestedAt)
        c->requestedAt = now;
    // Example: requested at 10,000 with the last read at 9,800, the delay gives 10,500 and the
    // spacing 10,800, so the read is due at 10,800. A forced read still waits for 10,800.
    qint64 due = forced ? now : *c->requestedAt + kReadDelayMs;
    if (c->lastReadAt)
        due = std::max(due, *c->lastReadAt + kReadSpacingMs);
    if (!forced)
        due = std::max(due, c->backoffUntil);
    due = std::max(due, c->reconnectUntil);
    c->timer->start(std::max<qint64>(0, due - now));
}

void CardSync::startRead(const QString &conversationId) {
    Conversation *c = find(conversationId);
    if (!c || c->reading || c->disabled)
        return;
    QStringList forced;
    QStringList visible;
    for (auto it = c->entries.cbegin(); it != c->entries.cend(); ++it) {
        if (!it->stale() || it->inflight)
            continue;
        if (c->forced.contains(it.key()))
            forced.append(it.key());
        else if (c->visible(it.key()))
            visible.append(it.key());
    }
    // Hash order is arbitrary, so sorting makes the choice of batch repeatable. Forced ids go
    // first and are the last to be cut by the limit; ids that are cut stay stale and are picked up
    // by the schedule() at the end of read().
    std::sort(forced.begin(), forced.end());
    std::sort(visible.begin(), visible.end());
    QStringList ids = forced + visible;
    if (ids.size() > kCardStateBatch)
        ids.resize(kCardStateBatch);
    if (ids.isEmpty())
        return;
    const qint64 seq = ++seq_;
    for (const QString &id : ids) {
        CardStateEntry &entry = c->entries[id];
        // Remembers inv as of now, so an invalidation that arrives during the read leaves the card
        // stale. Removing the id from forced lets a force during the read count as a new request.
        entry.inflight = CardInflight{seq, entry.inv};
        c->forced.remove(id);
    }
    // Set before read() is called, because a QCoro task runs at once up to its first suspension.
    c->reading = true;
    c->requestedAt.reset();
    c->lastReadAt = deps_.clock->monotonicMs();
    read(conversationId, c->generation, seq, ids);
}

// Parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> CardSync::read(QString conversationId, quint64 generation, qint64 seq, QStringList messageIds) {
    const AbortSignal signal = lifetime_.signal();
    // Holding the conversation also keeps its address from being reused, so the pointer comparison
    // after the wait can tell a replacement from the original.
    const std::shared_ptr<Conversation> held = conversations_.value(conversationId);
    const AbortSignal requests = anySignal(signal, held->requests.signal());
    std::optional<CardStateAnswer> answer;
    try {
        answer = co_await deps_.api->readState(conversationId, messageIds, requests);
    } catch (const std::exception &error) {
        qCDebug(lcCore) << "card state read failed:" << error.what();
    }
    // This must come before any member is used, since the CardSync may be gone by now.
    if (signal.aborted())
        co_return;
    Conversation *c = find(conversationId);
    // reading is not cleared here: disable() has already done so, and a newer read may own the
    // flag.
    if (!c || c != held.get() || c->generation != generation)
        co_return;
    c->reading = false;
    // Any code in a state answer turns cards off for the whole conversation.
    if (answer && answer->code) {
        disable(conversationId);
        co_return;
    }
    QStringList changed;
    QSet<QString> returned;
    if (answer) {
        for (const CardStateItem &item : std::as_const(answer->cards)) {
            auto it = c->entries.find(item.messageId);
            // Cards that were not asked for, or that have no entry, are ignored.
            if (it == c->entries.end() || !messageIds.contains(item.messageId))
                continue;
            returned.insert(item.messageId);
            const int invAtStart = it->inflight && it->inflight->seq == seq ? it->inflight->invAtStart : it->inv;
            if (mergeCardState(*it, item.attachedCard, {seq, invAtStart}, deps_.clock->wallMs(), CardMergeKind::Read))
                changed.append(item.messageId);
        }
    }
    // A failed request counts every asked id as missing. In a partial answer one missing card is
    // enough to put the conversation into back-off.
    bool missing = !answer;
    for (const QString &id : messageIds) {
        auto it = c->entries.find(id);
        if (it == c->entries.end())
            continue;
        if (it->inflight && it->inflight->seq == seq)
            it->inflight.reset();
        if (returned.contains(id))
            continue;
        missing = true;
        // An action answered during this read has a higher number, and then the card is good and
        // gets no error. The signal is sent only when the error flag changes.
        if (!it->applied || seq > it->applied->seq) {
            if (!it->readError)
                changed.append(id);
            it->readError = true;
        }
    }
    if (missing) {
        // The delay uses the count before it is raised, so the first failure waits 1,000 ms.
        c->backoffUntil = deps_.clock->monotonicMs() + backoffMs(c->failures);
        ++c->failures;
    } else {
        c->failures = 0;
        c->backoffUntil = 0;
    }
    if (!changed.isEmpty())
        emit cardsChanged(conversationId, changed);
    rescheduleExpiry();
    schedule(conversationId);
}

// Doubles from 1,000 ms: 2,000, 4,000, 8,000, 16,000, and then 32,000 cut to 30,000. Limiting the
// shift to 5 keeps a long run of failures from overflowing.
qint64 CardSync::backoffMs(int failures) const {
    return std::min<qint64>(kMaxBackoffMs, qint64(1000) << std::min(failures, 5));
}

// Forgets all entries and changes the generation, so that reads and actions still waiting drop
// their results. Viewports are kept, so visible cards are known if applyRead reopens the
// conversation.
void CardSync::disable(const QString &conversationId) {
    Conversation *c = find(conversationId);
    if (!c)
        return;
    const QStringList ids = c->entries.keys();
    c->requests.abort();
    // An aborted controller stays aborted, so requests after a reopening need a new one.
    c->requests = AbortController();
    c->timer->stop();
    c->entries.clear();
    c->forced.clear();
    c->requestedAt.reset();
    c->reading = false;
    c->disabled = true;
    c->generation = nextGeneration();
    if (!ids.isEmpty())
        emit cardsChanged(conversationId, ids);
    rescheduleExpiry();
}

// One timer serves all conversations and is set to the earliest time that has not been handled
// yet. Times already past give a wait of 0.
void CardSync::rescheduleExpiry() {
    std::optional<qint64> earliest;
    for (const auto &c : std::as_const(conversations_)) {
        for (const CardStateEntry &entry : std::as_const(c->entries)) {
            if (entry.applied && entry.validUntil && !entry.expiredSeq && entry.expiredFor != entry.validUntil)
                earliest = std::min(earliest.value_or(std::numeric_limits<qint64>::max()), *entry.validUntil);
        }
    }
    if (!earliest) {
        expiryTimer_->stop();
        return;
    }
    expiryTimer_->start(std::max<qint64>(0, *earliest - deps_.clock->wallMs()));
}

// Each passed time invalidates its card once: a re-read that brings the same
// time back does not start the timer again.
void CardSync::expire() {
    const qint64 wall = deps_.clock->wallMs();
    for (auto it = conversations_.begin(); it != conversations_.end(); ++it) {
        Conversation &c = **it;
        bool any = false;
        for (auto entry = c.entries.begin(); entry != c.entries.end(); ++entry) {
            if (!entry->applied || !entry->validUntil || entry->expiredSeq || entry->expiredFor == entry->validUntil ||
                *entry->validUntil > wall)
                continue;
            // mergeCardState clears expiredSeq but not expiredFor. After expiry at 5,000, a
            // re-read bringing 5,000 again is skipped by the comparison, while 9,000 sets the
            // timer anew.
            entry->expiredSeq = entry->applied->seq;
            entry->expiredFor = entry->validUntil;
            ++entry->inv;
            any = true;
        }
        if (any)
            schedule(it.key());
    }
    // Arms the timer for the next card, or for the rest of the wait if the wall clock has not
    // reached the time yet.
    rescheduleExpiry();
}

// Other cards built on the same data are now out of date, in other conversations too. The card
// that was acted on is left out because the answer already brought its new state.
void CardSync::invalidateSharing(const QStringList &deps, const QString &conversationId,
                                 const QString &exceptMessageId) {
    if (deps.isEmpty())
        return;
    for (auto it = conversations_.begin(); it != conversations_.end(); ++it) {
        bool any = false;
        for (auto entry = (*it)->entries.begin(); entry != (*it)->entries.end(); ++entry) {
            if (it.key() == conversationId && entry.key() == exceptMessageId)
                continue;
            if (sharesDep(entry->deps, deps)) {
                ++entry->inv;
                any = true;
            }
        }
        if (any)
            schedule(it.key());
    }
}

// Refuses actions that cannot be sent, shows the rest at once and waits for their turn in the
// queue. Refusals happen before anything is displayed, so they leave nothing to undo.
QCoro::Task<CardActOutcome> CardSync::act(QString conversationId, QString messageId, QJsonObject action,
                                          QString headline) {
    const auto cancelled = [](const QString &reason) {
        qCInfo(lcCore) << "card action dropped:" << reason;
        return CardActOutcome{CardActResult::Cancelled, reason};
    };
    const auto type = checkResolvedCardAction(action);
    if (!type || !isServiceCardAction(*type))
        co_return cancelled(u"not_a_service_action"_s);
    Conversation *c = find(conversationId);
    if (!c || c->disabled)
        co_return cancelled(u"disabled"_s);
    const auto it = c->entries.find(messageId);
    if (it == c->entries.end() || !it->applied)
        co_return cancelled(u"missing_card"_s);
    if (it->applied->card.kind == AttachedCardKind::Hidden)
        co_return cancelled(u"hidden_card"_s);
    if (*type == CardActionType::FireAck) {
        // Asks the displayed card and not the applied one, so a pending acknowledgement already
        // blocks a second.
        const auto shown = displayedCard(*it);
        if (!shown || shown->value(u"data"_s).toObject().value(u"canAck"_s) != QJsonValue(true))
            co_return cancelled(u"cannot_ack"_s);
    }
    const quint64 optimisticId = ++optimisticIds_;
    // These are the types applyOptimisticAction can draw. Other service actions are sent without a
    // preview.
    if (*type == CardActionType::ReminderSetStatus || *type == CardActionType::AppUpdate ||
        *type == CardActionType::FireAck) {
        it->optimistic.append({optimisticId, action, *type == CardActionType::FireAck ? headline : QString()});
        emit cardsChanged(conversationId, {messageId});
    }
    const AbortSignal signal = lifetime_.signal();
    const quint64 account = accountGeneration_;
    // Remembered now and compared when the action's turn comes, which may be after a reset or a
    // disable.
    const quint64 generation = c->generation;
    auto task = actions_->enqueue(cardActionTarget(action, conversationId, messageId),
                                  [this, conversationId, messageId, action, optimisticId, account, generation] {
                                      return perform(conversationId, messageId, action, optimisticId, account,
                                                     generation);
                                  });
    try {
        co_return co_await std::move(task);
    } catch (const AbortError &) {
        // If the object itself is going away, its members must not be touched.
        if (!signal.aborted())
            dropOptimistic(conversationId, messageId, optimisticId);
        co_return CardActOutcome{CardActResult::ContextChanged, {}};
    }
}

QCoro::Task<CardActOutcome> CardSync::perform(QString conversationId, QString messageId, QJsonObject action,
                                              quint64 optimisticId, quint64 accountGeneration, quint64 generation) {
    const AbortSignal signal = lifetime_.signal();
    // The lifetime signal is tested first because the other conditions read members.
    const auto current = [&] {
        const Conversation *c = find(conversationId);
        return !signal.aborted() && accountGeneration == accountGeneration_ && c && c->generation == generation;
    };
    if (!current()) {
        if (!signal.aborted())
            dropOptimistic(conversationId, messageId, optimisticId);
        co_return CardActOutcome{CardActResult::ContextChanged, {}};
    }
    // Read at sending time, since access may have changed while the action was queued.
    const CardAccess access = accessOf(conversationId);
    const QJsonObject args = action.value(u"args"_s).toObject();
    const bool activates = args.value(u"status"_s) == QJsonValue(u"ACTIVE"_s);
    // In a cross-region conversation, setting a status to ACTIVE needs both write and activate;
    // other actions need write alone.
    if (access.crossRegion && (!access.write || (activates && !access.activate))) {
        dropOptimistic(conversationId, messageId, optimisticId);
        co_return CardActOutcome{CardActResult::CapabilityChanged, {}};
    }
    const int invAtStart = entry(conversationId, messageId) ? entry(conversationId, messageId)->inv : 0;
    const QString opId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // find() cannot return null here: current() has just found the conversation and nothing has
    // suspended since.
    const AbortSignal requests = anySignal(signal, find(conversationId)->requests.signal());
    std::optional<CardActionAnswer> answer;
    std::exception_ptr failure;
    try {
        answer = co_await deps_.api->act(conversationId, messageId, cardActionRequest(action, opId), requests);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is looked at only after this check, so an error caused by the abort in reset() or
    // disable() is reported as a changed context.
    if (!current()) {
        if (!signal.aborted())
            dropOptimistic(conversationId, messageId, optimisticId);
        co_return CardActOutcome{CardActResult::ContextChanged, {}};
    }
    Conversation &c = *find(conversationId);
    if (failure) {
        dropOptimistic(conversationId, messageId, optimisticId);
        if (access.crossRegion && deps_.isCapabilityError && deps_.isCapabilityError(failure))
            co_return CardActOutcome{CardActResult::CapabilityChanged, {}};
        if (deps_.isDefinitive && deps_.isDefinitive(failure))
            co_return CardActOutcome{CardActResult::Failed, {}};
        // The service may have carried out the action before the failure, so the card is read
        // again, visible or not, to learn the real state.
        invalidate(c, messageId, true);
        schedule(conversationId);
        co_return CardActOutcome{CardActResult::Unknown, {}};
    }
    if (answer->code) {
        // disable() clears the entries and their pending actions with them, so no separate drop is
        // needed.
        if (*answer->code == u"cards_disabled"_s) {
            disable(conversationId);
            co_return CardActOutcome{CardActResult::Failed, *answer->code};
        }
        dropOptimistic(conversationId, messageId, optimisticId);
        const bool readOnly = *answer->code == u"read_only"_s;
        co_return CardActOutcome{readOnly ? CardActResult::ReadOnly : CardActResult::Failed, *answer->code};
    }
    auto it = c.entries.find(messageId);
    if (it == c.entries.end()) {
        co_return CardActOutcome{CardActResult::Success, {}};
    }
    // Copied before the merge, which may replace the list. Cards that share either the old or the
    // new dependencies have to be invalidated.
    const QStringList oldDeps = it->deps;
    // The number is taken when the answer arrives, not when the action was sent. A read that began
    // as 7 during the action loses to an answer numbered 8, so it cannot bring back the earlier
    // state. invAtStart still dates from before the sending, so invalidations during the wait keep
    // the card stale.
    const bool applied =
        mergeCardState(*it, answer->attachedCard, {++seq_, invAtStart}, deps_.clock->wallMs(), CardMergeKind::Action);
    const QStringList newDeps = it->deps;
    // Removed after the merge and before the signal, so listeners do not see the old card without
    // the action in between.
    it->optimistic.erase(std::remove_if(it->optimistic.begin(), it->optimistic.end(),
                                        [optimisticId](const OptimisticCardAction &a) { return a.id == optimisticId; }),
                         it->optimistic.end());
    // The action succeeded but its answer gave no usable newer card, so a forced read has to fetch
    // it.
    if (!applied)
        invalidate(c, messageId, true);
    emit cardsChanged(conversationId, {messageId});
    invalidateSharing(oldDeps + newDeps, conversationId, messageId);
    rescheduleExpiry();
    schedule(conversationId);
    co_return CardActOutcome{CardActResult::Success, {}};
}

// Removes one pending action by id and leaves the others in order. A second call for the same id
// finds nothing and sends no signal.
void CardSync::dropOptimistic(const QString &conversationId, const QString &messageId, quint64 optimisticId) {
    Conversation *c = find(conversationId);
    if (!c)
        return;
    auto it = c->entries.find(messageId);
    if (it == c->entries.end())
        return;
    const auto before = it->optimistic.size();
    it->optimistic.erase(std::remove_if(it->optimistic.begin(), it->optimistic.end(),
                                        [optimisticId](const OptimisticCardAction &a) { return a.id == optimisticId; }),
                         it->optimistic.end());
    if (it->optimistic.size() != before)
        emit cardsChanged(conversationId, {messageId});
}

// Sends no cardsChanged, and the viewports are lost with the conversations, so the caller has to
// refresh its view and call setVisible again.
void CardSync::reset() {
    // Raised before the aborts, so tickets and actions from the former account no longer match.
    // seq_ is not set back and keeps growing.
    ++accountGeneration_;
    for (const auto &c : std::as_const(conversations_))
        c->requests.abort();
    conversations_.clear();
    expiryTimer_->stop();
    actions_ = std::make_unique<KeyedSerialQueue>();
}

} // namespace plix
