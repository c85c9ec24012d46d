#pragma once

#include "core/async/serial_lane.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

namespace plix {

// Runs submitted work one after another in submission order; a failing task
// does not stop the queue. The first task starts inside enqueue() when the
// queue is idle (tasks are eager). A task must not wait for a later task of
// the same queue: that would wait forever.
//
// Each caller may pass an AbortSignal: an abort makes enqueue()'s task fail
// with the reason at once; a task not started by then is skipped, a running
// one sees the abort through the signal its factory received. Destroying the
// queue fails the tasks not started with AbortError.
class SerialQueue {
public:
    SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;
    ~SerialQueue();

    // `factory` is called, on the task's turn, as f(AbortSignal) or f().
    template<WorkFactory F>
    QCoro::Task<WorkResult<F>> enqueue(F factory, AbortSignal signal = {}) {
        return detail::enqueueOn(*lane_, std::move(factory), std::move(signal));
    }

    // Tasks queued or running.
    int size() const { return lane_->size(); }

private:
    std::shared_ptr<detail::SerialLane> lane_;
};

// One serial queue per key: tasks of one key run one after another, different
// keys run concurrently. A key is held only while it has tasks, so keys do not
// pile up. Same rules as SerialQueue otherwise.
class KeyedSerialQueue {
public:
    KeyedSerialQueue() = default;
    KeyedSerialQueue(const KeyedSerialQueue &) = delete;
    KeyedSerialQueue &operator=(const KeyedSerialQueue &) = delete;
    ~KeyedSerialQueue();

    template<WorkFactory F>
    QCoro::Task<WorkResult<F>> enqueue(const QString &key, F factory, AbortSignal signal = {}) {
        // Held here: the first task may finish, and the key go, inside enqueueOn.
        const std::shared_ptr<detail::SerialLane> lane = laneFor(key);
        return detail::enqueueOn(*lane, std::move(factory), std::move(signal));
    }

    // Tasks queued or running under `key`.
    int size(const QString &key) const;
    // Keys with tasks queued or running.
    int activeKeyCount() const { return int(lanes_.size()); }

private:
    std::shared_ptr<detail::SerialLane> laneFor(const QString &key);

    QHash<QString, std::shared_ptr<detail::SerialLane>> lanes_;
};

} // namespace plix
