#pragma once

#include "core/async/serial_queue.h"
#include "core/async/work.h"
#include "core/time/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

#include <functional>
#include <memory>
#include <utility>

namespace plix {

inline constexpr qint64 kOutboxIdleWindowMs = 1500;

template<typename Item>
struct OutboxConfig {
    // Sends one batch. The outbox never retries: what a failure means for
    // the items is the owner's business.
    std::function<QCoro::Task<>(QList<Item>)> flush;
    // Told the waiting list after each change (empty once it empties). Must
    // not throw.
    std::function<void(const QList<Item> &)> persist;
    qint64 idleWindowMs = kOutboxIdleWindowMs;
};

// Batches writes the user makes in quick succession: items wait until the
// user has been idle for the window, then leave together. Flushes and tasks
// queued behind them run one at a time in the order they were started, each
// whatever the outcome of the one before. Items count as waiting (and stay in
// the persisted list) until their flush starts, so destroying the outbox,
// which lets the running piece finish and fails the pieces not started with
// AbortError, leaves the unsent items persisted for the next run. The clock
// must outlive the outbox.
template<typename Item>
class Outbox {
public:
    Outbox(Clock &clock, OutboxConfig<Item> config)
        : config_(std::move(config)), idleTimer_(clock.createTimer()) {
        Q_ASSERT(config_.flush);
        QObject::connect(idleTimer_.get(), &Timer::timeout, idleTimer_.get(), [this] {
            // Nobody awaits a timer flush; its owner's flush reports failures.
            [[maybe_unused]] auto flushed = flushNow();
        });
    }
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    void enqueue(Item item) {
        items_.append(std::move(item));
        persistUnsent();
        idleTimer_->start(config_.idleWindowMs);
    }

    // The user is still composing: the waiting items wait a full window more.
    void postponeOnTyping() {
        if (!items_.isEmpty())
            idleTimer_->start(config_.idleWindowMs);
    }

    // Sends the waiting items now. Settles with that flush's outcome, or when
    // nothing waits, once the work queued so far has finished.
    QCoro::Task<> flushNow() {
        QList<Item> items = takeItems();
        if (items.isEmpty())
            return chain_.enqueue([]() -> QCoro::Task<> { co_return; });
        return queueFlush(std::move(items));
    }

    // Queues the waiting items' flush, then `task` (a WorkFactory) behind it;
    // settles with the task's outcome.
    template<WorkFactory F>
    QCoro::Task<WorkResult<F>> runAfterFlush(F task) {
        if (QList<Item> items = takeItems(); !items.isEmpty()) {
            // Its outcome stays in the chain: the task runs either way.
            [[maybe_unused]] auto flushed = queueFlush(std::move(items));
        }
        return chain_.enqueue(std::move(task));
    }

    // Drops the waiting items unsent (not those already queued to leave).
    void clear() {
        idleTimer_->stop();
        items_.clear();
        persistUnsent();
    }

    // Hands the waiting items to a caller who sends them another way.
    QList<Item> drainItems() {
        QList<Item> taken = takeItems();
        if (!taken.isEmpty())
            persistUnsent();
        return taken;
    }

    // Puts back items kept from an earlier run (they are persisted already).
    void restore(QList<Item> items) {
        items_ = std::move(items);
        if (items_.isEmpty())
            idleTimer_->stop();
        else
            idleTimer_->start(config_.idleWindowMs);
    }

    qsizetype pendingCount() const { return items_.size(); }
    // Flushes and tasks queued or running.
    int queuedWork() const { return chain_.size(); }

private:
    // Items taken for a flush that has not started yet.
    struct QueuedBatch {
        quint64 id;
        QList<Item> items;
    };

    QList<Item> takeItems() {
        idleTimer_->stop();
        return std::exchange(items_, {});
    }

    QCoro::Task<> queueFlush(QList<Item> items) {
        const quint64 id = ++lastBatch_;
        queued_.append(QueuedBatch{id, items});
        // The queue starts work only while it (and so the outbox) is alive.
        return chain_.enqueue([this, id, flush = config_.flush, items = std::move(items)] {
            queued_.removeIf([id](const QueuedBatch &batch) { return batch.id == id; });
            persistUnsent();
            return flush(items);
        });
    }

    // Queued batches in their order, then the items waiting for the timer.
    void persistUnsent() const {
        if (!config_.persist)
            return;
        QList<Item> unsent;
        for (const QueuedBatch &batch : queued_)
            unsent << batch.items;
        unsent << items_;
        config_.persist(unsent);
    }

    OutboxConfig<Item> config_;
    std::unique_ptr<Timer> idleTimer_;
    QList<Item> items_;
    QList<QueuedBatch> queued_;
    quint64 lastBatch_ = 0;
    SerialQueue chain_; // last: destroyed first, while the rest is still there
};

} // namespace plix
