/*
 * Keeps one account's companion conversation in step with the service: summary, loaded messages,
 * pending sends and read marks. refresh() drives the passes one at a time; a pass probes the
 * summary, loads the first page or pulls forward from the cursor, recomputes the unread count,
 * offers notification candidates and pushes the ack and read marks. Calls that need the device's
 * endpoint go through withEndpoint(). Operations take the account's abort signal and revision_
 * before they wait and check both afterwards, so an answer for an account that was left changes
 * nothing.
 */
#include "core/companion/companion_store.h"

#include "core/companion/companion_api.h"
#include "core/companion/companion_rules.h"
#include "core/logging/categories.h"
#include "core/text/trim.h"
#include "core/time/clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isUnavailable(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const BigOctopusUnavailableError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

CompanionStore::CompanionStore(CompanionStoreDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)), accountAbort_(std::make_unique<AbortController>()) {
    // The other endpoint functions (peek, invalidate, isRejected) may be empty, and each use tests
    // them first. These three are used without a test.
    Q_ASSERT(deps_.api && deps_.clock && deps_.endpoints.ensure);
}

CompanionStore::~CompanionStore() {
    // Runs while the members still exist. A coroutine that resumes later finds its own copy of the
    // signal aborted and returns before it touches the store, which is why the signal is tested
    // ahead of current().
    accountAbort_->abort(BigOctopusCancelledError());
}

// A coroutine must take this before it first waits and keep it: setAccount() replaces the
// controller, so a later call would return the new account's signal.
AbortSignal CompanionStore::accountSignal() const {
    return lifetime_.joined(accountAbort_->signal());
}

std::optional<QString> CompanionStore::conversationId() const {
    return summary_ ? summary_->conversationId : std::nullopt;
}

void CompanionStore::setAccount(const QString &userNo, const QString &baseUrl) {
    if (userNo == account_.userNo && baseUrl == account_.baseUrl)
        return;
    // The old controller is aborted before it is replaced, since running coroutines hold its
    // signal. The fresh Account below also drops flags such as pushing or muting, which an
    // abandoned coroutine leaves set.
    accountAbort_->abort(BigOctopusCancelledError());
    accountAbort_ = std::make_unique<AbortController>();
    ++revision_;
    account_ = Account{.userNo = userNo, .baseUrl = baseUrl};
    status_ = CompanionStatus::Idle;
    probeRetryable_ = false;
    summary_.reset();
    resetConversation();
    // Frees the callers waiting in refresh() and lets the new account start its own run.
    if (refreshDone_) {
        refreshDone_->resolve();
        refreshDone_.reset();
    }
    emit changed();
}

// Forgets what belongs to the conversation but keeps the account's identity, its focus and its
// in-flight flags, as requests may still be running.
void CompanionStore::resetConversation() {
    messages_.clear();
    pending_.clear();
    historyStatus_ = CompanionHistoryStatus::Loading;
    nextBeforeSeq_.reset();
    account_.cursor.reset();
    account_.acked = account_.read = account_.cleared = 0;
}

// The account stays in place, so a later refresh probes again and can bring the companion back.
void CompanionStore::becomeUnavailable() {
    status_ = CompanionStatus::Unavailable;
    probeRetryable_ = false;
    summary_.reset();
    resetConversation();
    emit changed();
}

qint64 CompanionStore::unreadCount() const {
    return summary_ ? summary_->unreadCount.value_or(0) : 0;
}

bool CompanionStore::isOwn(const CompanionMessage &message) const {
    // When both ids are known they decide. When both are unknown, a client id marks the message as
    // the user's own. With just one known it counts as someone else's.
    const std::optional<QString> own = summary_ ? summary_->myParticipantId : std::nullopt;
    if (message.senderParticipantId && own)
        return *message.senderParticipantId == *own;
    return !message.senderParticipantId && !own && message.clientMessageId.has_value();
}

std::optional<qint64> CompanionStore::lowestLoaded() const {
    if (messages_.isEmpty())
        return std::nullopt;
    return messages_.first().conversationSeq;
}

QCoro::Task<> CompanionStore::refresh(CompanionRefreshKind kind) {
    if (account_.userNo.isEmpty())
        co_return;
    // Set before the check for a running pass, so a realtime call that joins one still gets its
    // candidates collected in the repeat.
    if (kind == CompanionRefreshKind::Realtime)
        account_.collectCandidates = true;
    const AbortSignal signal = accountSignal();
    // One run at a time per account. A second caller asks for one more pass, since the running one
    // may have read the service too early, and waits until the whole run ends.
    if (refreshDone_) {
        account_.refreshAgain = true;
        Deferred<> done = *refreshDone_;
        try {
            co_await done.wait(signal);
        } catch (...) {
            // The account was left; its refreshes end with it.
        }
        co_return;
    }
    const quint64 revision = revision_;
    Deferred<> done;
    refreshDone_ = done;
    emit changed();
    do {
        // Both flags are taken before the pass starts, so a request that comes in while it runs
        // leads to another round.
        account_.refreshAgain = false;
        const bool collect = std::exchange(account_.collectCandidates, false);
        try {
            auto pass = runPass(revision, signal, collect);
            co_await std::move(pass);
        } catch (...) {
            // Failures are state (status, history status); the next refresh tries again.
        }
        // setAccount() has already released the waiters, and refreshDone_ may belong to the new
        // account's run by now, so it must stay untouched.
        if (signal.aborted() || !current(revision))
            co_return;
    } while (account_.refreshAgain);
    // Reset before resolving: a waiter that resumes and refreshes again has to start a new run,
    // not wait on this finished one.
    refreshDone_.reset();
    done.resolve();
    emit changed();
}

QCoro::Task<> CompanionStore::runPass(quint64 revision, AbortSignal signal, bool collect) {
    if (!summary_ && status_ == CompanionStatus::Idle) {
        status_ = CompanionStatus::Checking;
        emit changed();
    }
    std::optional<CompanionSummary> incoming;
    std::exception_ptr failure;
    try {
        auto call = deps_.api->conversation(signal);
        incoming = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (signal.aborted() || !current(revision))
        co_return;
    // With a summary at hand, a passing failure keeps the last good state. Without one the status
    // becomes Error, and probeRetryable_ tells whether a retry is worthwhile.
    if (failure) {
        if (isUnavailable(failure)) {
            becomeUnavailable();
        } else if (!summary_) {
            status_ = CompanionStatus::Error;
            probeRetryable_ = companion::isRetryableProbeFailure(failure);
            emit changed();
        }
        co_return;
    }
    if (!incoming) {
        becomeUnavailable();
        co_return;
    }
    // Later code dereferences the stored conversationId without a test, so a summary without one
    // must not get as far as applySummary(). The exception ends in refresh(), which swallows it.
    if (!incoming->conversationId) {
        if (!summary_) {
            status_ = CompanionStatus::Error;
            probeRetryable_ = false;
            emit changed();
        }
        throw Error(u"BigOctopusError"_s, u"Incomplete Big Octopus summary"_s);
    }
    // Taken before the summary and the pull can move the cursor. cursorBefore is the limit for
    // candidates further down, and a first load, which has no cursor yet, offers none.
    const bool hadHistory = account_.cursor.has_value();
    const qint64 cursorBefore = account_.cursor.value_or(0);
    applySummary(std::move(*incoming));

    QList<CompanionMessage> arrived;
    try {
        // Without a cursor nothing is loaded yet, so a page is asked for with neither bound set.
        // The cursor then starts at the highest mark seen: cleared 0, items 51 to 100 and
        // watermark 100 give 100, and the next pass pulls after 100.
        if (!account_.cursor) {
            const CompanionPageQuery query{.limit = companion::kPageLimit, .endpointId = deps_.endpoints.peek
                                                                                          ? deps_.endpoints.peek()
                                                                                          : std::nullopt};
            auto call = deps_.api->messages(query, signal);
            const CompanionPage page = co_await std::move(call);
            if (signal.aborted() || !current(revision))
                co_return;
            // The clear comes first, so that merge() leaves out items at or below the new mark.
            applyClear(page.clearedBeforeSeq);
            raiseHighWatermark(page.highWatermark);
            merge(page.items);
            qint64 cursor = std::max(account_.cleared, page.nextAfterSeq.value_or(0));
            for (const auto &item : page.items)
                cursor = std::max(cursor, item.conversationSeq);
            cursor = std::max(cursor, summary_->highWatermark.value_or(0));
            account_.cursor = cursor;
            // Needs the merged list, as the lowest loaded message is the fallback mark.
            nextBeforeSeq_ = companion::firstNextBeforeSeq(page, lowestLoaded(), account_.cleared);
            historyStatus_ = CompanionHistoryStatus::Ready;
        } else {
            auto pull = pullForward(revision, signal, arrived);
            const bool more = co_await std::move(pull);
            if (signal.aborted() || !current(revision))
                co_return;
            // The page cap was reached, so refresh() goes round again at once.
            if (more)
                account_.refreshAgain = true;
        }
    } catch (...) {
        if (signal.aborted() || !current(revision))
            co_return;
        if (isUnavailable(std::current_exception())) {
            becomeUnavailable();
            co_return;
        }
        // Only a failed first load shows as a history error; after a failed pull the loaded
        // messages stay in view.
        if (!hadHistory)
            historyStatus_ = CompanionHistoryStatus::Error;
        emit changed();
        throw;
    }
    // Comes before the candidates, because canNotify reads this count: a stale 0 would keep a new
    // message silent.
    recomputeUnread();
    emit changed();
    if (collect && hadHistory) {
        QList<CompanionMessage> fresh;
        for (const auto &m : arrived) {
            // With the cursor at 100 before the pass, a pulled message 101 is offered, while a
            // late 98 is not.
            if (m.conversationSeq > cursorBefore)
                fresh.append(m);
        }
        offerCandidates(fresh);
    }
    auto push = pushWatermarks();
    co_await std::move(push);
}

void CompanionStore::applySummary(CompanionSummary incoming) {
    // The old cursor and cleared mark mean nothing in another conversation and could hide its
    // messages.
    if (summary_ && summary_->conversationId != incoming.conversationId)
        resetConversation();
    // The stored id may from here on be the one found among the participants; isOwn() and
    // offerCandidates() read it from this field.
    incoming.myParticipantId = incoming.ownParticipantId();
    // The higher settings version wins: once toggleMute() stored version 7, a summary with 6 or
    // none keeps 7 and its level. At equal versions the incoming level is taken.
    if (summary_ && summary_->settingsVersion
        && (!incoming.settingsVersion || *summary_->settingsVersion > *incoming.settingsVersion)) {
        incoming.notificationLevel = summary_->notificationLevel;
        incoming.settingsVersion = summary_->settingsVersion;
    }
    const qint64 readBefore = account_.read;
    account_.read = std::max(account_.read, incoming.lastReadSeq.value_or(0));
    // While focused, the count on screen is carried over, because the service's number may not yet
    // reflect what was just read. The pass recomputes it at its end.
    const std::optional<qint64> shownUnread =
        (account_.focused && summary_) ? summary_->unreadCount : std::optional<qint64>();
    // A mark already raised by a page holds: 120 known and 110 incoming give 120.
    if (summary_)
        incoming.highWatermark = std::max(incoming.highWatermark.value_or(0), summary_->highWatermark.value_or(0));
    summary_ = std::move(incoming);
    // Runs once the new summary is stored, so that a risen cleared mark can empty its preview too.
    applyClear(summary_->clearedBeforeSeq);
    if (summary_->highWatermark && *summary_->highWatermark <= std::max(account_.read, account_.cleared))
        summary_->unreadCount = 0;
    if (shownUnread)
        summary_->unreadCount = shownUnread;
    status_ = CompanionStatus::Ready;
    probeRetryable_ = false;
    emit changed();
    // Tied to an advance of the read mark, so the same summary read twice does not signal twice.
    if (account_.read > readBefore && unreadCount() == 0)
        emit allRead(*summary_->conversationId);
}

// Pulls pages after the cursor until a step says stop; true means the page cap was reached.
// arrived belongs to the awaiting caller, which must not end before this coroutine does.
QCoro::Task<bool> CompanionStore::pullForward(quint64 revision, AbortSignal signal,
                                              QList<CompanionMessage> &arrived) {
    for (int page = 0; page < companion::kMaxForwardPages; ++page) {
        // Starting from the cleared mark when it is the higher one skips messages that merge()
        // would drop anyway.
        const qint64 start = std::max(account_.cursor.value_or(0), account_.cleared);
        const std::optional<qint64> top = summary_->highWatermark;
        if (top && start >= *top)
            co_return false;
        const CompanionPageQuery query{.afterSeq = start,
                                       .limit = companion::kPageLimit,
                                       .endpointId = deps_.endpoints.peek ? deps_.endpoints.peek() : std::nullopt};
        auto call = deps_.api->messages(query, signal);
        const CompanionPage result = co_await std::move(call);
        if (signal.aborted() || !current(revision))
            co_return false;
        applyClear(result.clearedBeforeSeq);
        raiseHighWatermark(result.highWatermark);
        arrived += merge(result.items);
        const companion::ForwardStep step = companion::forwardStep(start, result, summary_->highWatermark);
        account_.cursor = std::max(account_.cursor.value_or(0), step.cursor);
        if (step.stop)
            co_return false;
    }
    // The cap: the rest comes in the next pass.
    co_return true;
}

void CompanionStore::raiseHighWatermark(std::optional<qint64> mark) {
    if (mark && summary_ && mark > summary_->highWatermark.value_or(0))
        summary_->highWatermark = mark;
}

// The mark only rises within a conversation. Equal or lower marks return without a signal, so
// callers can pass on whatever an answer held. A mark of 80 removes message 80 and keeps 81.
void CompanionStore::applyClear(std::optional<qint64> mark) {
    if (!mark || *mark <= account_.cleared)
        return;
    account_.cleared = *mark;
    messages_.removeIf([&](const CompanionMessage &m) { return m.conversationSeq <= *mark; });
    // An entry still being sent stays, as its coroutine looks it up again when the answer comes.
    pending_.removeIf([](const CompanionPending &p) { return p.status != CompanionPendingStatus::Sending; });
    // A missing watermark counts as the mark itself, hence as fully cleared. A watermark of 95
    // over a mark of 80 keeps the preview and the count.
    if (summary_ && summary_->highWatermark.value_or(*mark) <= *mark) {
        summary_->lastMessagePreview.reset();
        summary_->lastMessageAt.reset();
        summary_->unreadCount = 0;
    }
    if (nextBeforeSeq_ && *nextBeforeSeq_ <= *mark)
        nextBeforeSeq_.reset();
    ++historyClearRevision_;
    emit changed();
    if (summary_ && summary_->conversationId)
        emit allRead(*summary_->conversationId);
}

// Returns only the items that are new here, in the order given; runPass() draws its candidates
// from them.
QList<CompanionMessage> CompanionStore::merge(const QList<CompanionMessage> &items) {
    QList<CompanionMessage> added;
    const std::optional<QString> id = conversationId();
    for (const CompanionMessage &item : items) {
        if (item.conversationId && item.conversationId != id)
            continue;
        // Done before the cleared and known checks, so the echo of an own message removes its
        // pending entry even when the message itself is not added.
        if (isOwn(item) && item.clientMessageId) {
            pending_.removeIf(
                [&](const CompanionPending &p) { return p.clientMessageId == *item.clientMessageId; });
        }
        if (item.conversationSeq <= account_.cleared)
            continue;
        auto known = std::find_if(messages_.begin(), messages_.end(),
                                  [&](const CompanionMessage &m) { return m.messageId == item.messageId; });
        // A known message is not replaced. Only a missing client id is filled in, by which
        // sendText() sees that a text has already gone out.
        if (known != messages_.end()) {
            if (!known->clientMessageId)
                known->clientMessageId = item.clientMessageId;
            continue;
        }
        messages_.append(item);
        added.append(item);
    }
    if (!added.isEmpty()) {
        // lowestLoaded() takes the first element and so depends on this ascending order.
        std::stable_sort(messages_.begin(), messages_.end(), [](const CompanionMessage &a, const CompanionMessage &b) {
            return a.conversationSeq < b.conversationSeq;
        });
    }
    return added;
}

void CompanionStore::recomputeUnread() {
    if (!summary_)
        return;
    const qint64 horizon = companion::readHorizon(account_.read, account_.cleared, account_.cursor, account_.focused);
    // The stored count stands in for the service's, so a repeat without new marks changes nothing.
    summary_->unreadCount = companion::unreadCount(summary_->highWatermark, account_.cursor, horizon,
                                                   summary_->unreadCount.value_or(0));
}

void CompanionStore::offerCandidates(const QList<CompanionMessage> &arrived) {
    if (!summary_)
        return;
    const std::optional<QString> own = summary_->myParticipantId;
    const std::optional<QString> agent = summary_->agentParticipantId();
    const qint64 top = summary_->highWatermark.value_or(std::numeric_limits<qint64>::max());
    const std::optional<qint64> version = summary_->settingsVersion;
    const QString conversation = *summary_->conversationId;
    for (const CompanionMessage &m : arrived) {
        if (m.conversationSeq > top || !m.notificationEligible || isOwn(m))
            continue;
        // Once an agent is listed only its messages pass; one without a sender id is skipped as
        // well.
        if (agent && m.senderParticipantId != agent)
            continue;
        QPointer<CompanionStore> self(this);
        const quint64 revision = revision_;
        const qint64 seq = m.conversationSeq;
        // The candidate carries a check to run when it is about to be shown. It says no once the
        // store is gone, the account, conversation or settings version changed, notifications are
        // off, the screen is focused, nothing is unread, or the message was read or cleared.
        emit notificationCandidate(
            {conversation, m.messageId, m.text, [self, revision, seq, version, conversation] {
                 if (!self || !self->current(revision) || !self->summary_
                     || self->summary_->conversationId != conversation)
                     return false;
                 const CompanionSummary &s = *self->summary_;
                 return s.unreadCount.value_or(0) > 0 && !self->account_.focused
                        && s.notificationLevel != u"NONE"_s && s.settingsVersion == version
                        && seq > self->account_.read && seq > self->account_.cleared;
             }});
    }
}

// Runs call with the device's endpoint and, if that endpoint is rejected, once more with a renewed
// one. call must therefore bear running twice; sendText() passes the same client id both times.
template<typename T>
QCoro::Task<T> CompanionStore::withEndpoint(std::function<QCoro::Task<T>(QString)> call) {
    const AbortSignal signal = accountSignal();
    const quint64 revision = revision_;
    auto ensure = deps_.endpoints.ensure();
    const QString endpoint = co_await std::move(ensure);
    if (signal.aborted() || !current(revision))
        throw BigOctopusCancelledError();
    std::exception_ptr failure;
    try {
        auto first = call(endpoint);
        co_return co_await std::move(first);
    } catch (...) {
        // Carried out of the handler, because co_await is not allowed inside one and the retry has
        // to wait.
        failure = std::current_exception();
    }
    if (signal.aborted() || !current(revision))
        throw BigOctopusCancelledError();
    if (!deps_.endpoints.isRejected || !deps_.endpoints.isRejected(failure))
        std::rethrow_exception(failure);
    // The service forgot this device's endpoint: register again, once.
    if (deps_.endpoints.peek && deps_.endpoints.invalidate && deps_.endpoints.peek() == endpoint) {
        // Reached only while the rejected endpoint is still the current one. Another call may have
        // renewed it in the meantime, and that new endpoint must not be thrown away.
        auto forget = deps_.endpoints.invalidate();
        co_await std::move(forget);
        if (signal.aborted() || !current(revision))
            throw BigOctopusCancelledError();
    }
    auto renew = deps_.endpoints.ensure();
    const QString fresh = co_await std::move(renew);
    if (signal.aborted() || !current(revision))
        throw BigOctopusCancelledError();
    auto second = call(fresh);
    co_return co_await std::move(second);
}

QCoro::Task<> CompanionStore::pushWatermarks() {
    // One push at a time: a second call leaves a flag, and the running loop goes round again for
    // it.
    if (account_.pushing) {
        account_.pushAgain = true;
        co_return;
    }
    const AbortSignal signal = accountSignal();
    const quint64 revision = revision_;
    account_.pushing = true;
    bool readPushed = false;
    try {
        qint64 cursor = 0;
        // Repeats when the cursor moved or another push was asked for during a wait, so the latest
        // cursor goes out too unless a call fails.
        do {
            account_.pushAgain = false;
            cursor = account_.cursor.value_or(0);
            // Cursor 120 with acked 100 sends 120. An answer without a mark counts as confirming
            // what was sent.
            if (cursor > account_.acked) {
                auto ack = withEndpoint<CompanionWatermarks>(
                    [api = deps_.api, cursor, signal](QString endpoint) { return api->ack(endpoint, cursor, signal); });
                const CompanionWatermarks w = co_await std::move(ack);
                if (signal.aborted() || !current(revision))
                    co_return;
                account_.acked = std::max(account_.acked, w.ackedSeq.value_or(cursor));
            }
            // Pulled messages count as read only while focused. The focus is tested anew here, as
            // it can change during the ack.
            if (account_.focused && cursor > std::max(account_.read, account_.cleared)) {
                auto read = withEndpoint<CompanionWatermarks>(
                    [api = deps_.api, cursor, signal](QString endpoint) { return api->read(endpoint, cursor, signal); });
                const CompanionWatermarks w = co_await std::move(read);
                if (signal.aborted() || !current(revision))
                    co_return;
                account_.read = std::max(account_.read, w.lastReadSeq ? *w.lastReadSeq : w.readSeq.value_or(cursor));
                readPushed = true;
            }
        } while (account_.pushAgain || account_.cursor.value_or(0) != cursor);
    } catch (...) {
        // Watermarks go again with the next pass.
        if (signal.aborted() || !current(revision))
            co_return;
    }
    // The returns for a left account skip this, since the flag went away with the old Account.
    account_.pushing = false;
    if (!readPushed || !summary_)
        co_return;
    const qint64 top = summary_->highWatermark.value_or(account_.cursor.value_or(0));
    if (top <= account_.read) {
        summary_->lastReadSeq = account_.read;
        summary_->unreadCount = 0;
        emit changed();
        emit allRead(*summary_->conversationId);
    } else {
        // Must not be awaited: inside a pass this refresh waits for refreshDone_, which is
        // resolved only after the push has ended, so both would hang. The dropped task runs on by
        // itself.
        [[maybe_unused]] auto again = refresh();
    }
}

void CompanionStore::setFocused(const QString &conversationId, bool focused) {
    // Only gaining focus needs the matching id; losing it works with any id.
    if (focused && this->conversationId() != conversationId)
        return;
    if (account_.focused == focused)
        return;
    account_.focused = focused;
    if (focused) {
        // With focus the horizon reaches the cursor, so the count can fall to 0 at once, before
        // the service hears of it through the push below.
        recomputeUnread();
        emit changed();
        if (unreadCount() == 0 && summary_)
            emit allRead(conversationId);
        [[maybe_unused]] auto push = pushWatermarks();
    } else {
        // Without focus the carried-over count no longer applies, and the next summary brings the
        // service's own.
        [[maybe_unused]] auto again = refresh();
    }
}

// True means the service has the text. False covers refused input, a send already under way, a
// failure and an account that was left.
QCoro::Task<bool> CompanionStore::sendText(QString conversationId, QString clientMessageId, QString text) {
    if (this->conversationId() != conversationId || trim(text).isEmpty() || clientMessageId.isEmpty())
        co_return false;
    for (const auto &m : messages_) {
        if (m.clientMessageId == clientMessageId && isOwn(m))
            co_return true;
    }
    auto entry = std::find_if(pending_.begin(), pending_.end(),
                              [&](const CompanionPending &p) { return p.clientMessageId == clientMessageId; });
    // Only a failed entry may be sent again, and it keeps its place in the list.
    if (entry != pending_.end() && entry->status != CompanionPendingStatus::Failed)
        co_return false;
    const CompanionPending fresh{clientMessageId, text, CompanionPendingStatus::Sending, deps_.clock->wallMs()};
    if (entry != pending_.end())
        *entry = fresh;
    else
        pending_.append(fresh);
    emit changed();

    const AbortSignal signal = accountSignal();
    const quint64 revision = revision_;
    bool sent = false;
    try {
        auto call = withEndpoint<CompanionSendAnswer>(
            [api = deps_.api, clientMessageId, text, signal](QString endpoint) {
                return api->send(clientMessageId, endpoint, text, signal);
            });
        CompanionSendAnswer answer = co_await std::move(call);
        if (signal.aborted() || !current(revision))
            co_return false;
        sent = true;
        if (answer.message) {
            CompanionMessage m = std::move(*answer.message);
            // merge() needs these ids to recognise the answer as the user's own message and drop
            // the pending entry for it.
            if (!m.clientMessageId)
                m.clientMessageId = clientMessageId;
            if (!m.senderParticipantId && summary_)
                m.senderParticipantId = summary_->myParticipantId;
            merge({m});
        }
        // Looked up by id again, because the list may have changed during the wait and entry may
        // no longer be valid. If merge() did not remove the entry, it stays as accepted until its
        // echo arrives.
        for (auto &p : pending_) {
            if (p.clientMessageId == clientMessageId)
                p.status = CompanionPendingStatus::Accepted;
        }
    } catch (...) {
        if (signal.aborted() || !current(revision))
            co_return false;
        if (isUnavailable(std::current_exception()))
            becomeUnavailable();
        for (auto &p : pending_) {
            if (p.clientMessageId == clientMessageId)
                p.status = CompanionPendingStatus::Failed;
        }
    }
    emit changed();
    auto again = refresh();
    co_await std::move(again);
    co_return sent;
}

QCoro::Task<> CompanionStore::loadOlder() {
    // One load at a time, and none without a mark, which means there is nothing older to ask for.
    if (account_.loadingOlder || !nextBeforeSeq_ || !summary_)
        co_return;
    const AbortSignal signal = accountSignal();
    const quint64 revision = revision_;
    const qint64 before = *nextBeforeSeq_;
    account_.loadingOlder = true;
    try {
        const CompanionPageQuery query{.beforeSeq = before,
                                       .limit = companion::kPageLimit,
                                       .endpointId = deps_.endpoints.peek ? deps_.endpoints.peek() : std::nullopt};
        auto call = deps_.api->messages(query, signal);
        const CompanionPage page = co_await std::move(call);
        if (signal.aborted() || !current(revision))
            co_return;
        applyClear(page.clearedBeforeSeq);
        merge(page.items);
        // before goes in as the previous mark, so the new one has to be lower. After a passing
        // failure the mark stays, and the same page can be asked for again.
        nextBeforeSeq_ = companion::olderNextBeforeSeq(page, lowestLoaded(), account_.cleared, before);
    } catch (...) {
        if (signal.aborted() || !current(revision))
            co_return;
        if (isUnavailable(std::current_exception()))
            becomeUnavailable();
    }
    account_.loadingOlder = false;
    emit changed();
}

QCoro::Task<bool> CompanionStore::clearHistory(QString conversationId) {
    if (this->conversationId() != conversationId)
        co_return false;
    const AbortSignal signal = accountSignal();
    const quint64 revision = revision_;
    bool cleared = false;
    try {
        auto call = withEndpoint<CompanionWatermarks>(
            [api = deps_.api, signal](QString endpoint) { return api->clear(endpoint, signal); });
        const CompanionWatermarks w = co_await std::move(call);
        if (signal.aborted() || !current(revision))
            co_return false;
        // Either branch raises historyClearRevision_ by one, so a clear is noticed even when its
        // mark had already arrived by another answer.
        if (w.clearedBeforeSeq && *w.clearedBeforeSeq > account_.cleared) {
            applyClear(w.clearedBeforeSeq);
        } else {
            ++historyClearRevision_;
            emit changed();
        }
        cleared = true;
    } catch (...) {
        if (signal.aborted() || !current(revision))
            co_return false;
    }
    // Refreshes after a failure as well; the returned value still speaks of the clear alone.
    auto again = refresh();
    co_await std::move(again);
    co_return cleared;
}

QCoro::Task<bool> CompanionStore::toggleMute(QString conversationId) {
    if (this->conversationId() != conversationId || account_.muting)
        co_return false;
    const AbortSignal signal = accountSignal();
    const quint64 revision = revision_;
    account_.muting = true;
    bool done = false;
    try {
        // Reads the settings first, because the update has to name the version it expects. A level
        // other than NONE turns into NONE, and NONE into ALL.
        auto readSettings = deps_.api->notificationSettings(signal);
        const CompanionNotificationSettings now = co_await std::move(readSettings);
        if (signal.aborted() || !current(revision))
            co_return false;
        const QString next = now.level == u"NONE"_s ? u"ALL"_s : u"NONE"_s;
        auto update = deps_.api->updateNotificationSettings(next, now.version, signal);
        const CompanionNotificationSettings answer = co_await std::move(update);
        if (signal.aborted() || !current(revision))
            co_return false;
        if (summary_) {
            // With the new version stored, candidates offered under the old one fail their check,
            // and applySummary() holds off a summary with older settings.
            summary_->notificationLevel = answer.level;
            summary_->settingsVersion = answer.version;
        }
        done = true;
    } catch (...) {
        if (signal.aborted() || !current(revision))
            co_return false;
    }
    account_.muting = false;
    emit changed();
    auto again = refresh();
    co_await std::move(again);
    co_return done;
}

} // namespace plix
