#include "core/storage/serial_worker.h"

#include <QtCore/QMetaObject>

namespace plix {

SerialWorker::SerialWorker() : mailbox_(new Mailbox), thread_([this] { loop(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // Completions of the last jobs may still be queued for the mailbox; they
    // are delivered before a deferred delete, so no awaiting coroutine hangs.
    if (mailbox_->outstanding == 0)
        delete mailbox_;
    else
        mailbox_->deleteLater();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialWorker::deliver(std::function<void()> completion) {
    Mailbox *mailbox = mailbox_;
    QMetaObject::invokeMethod(
        mailbox,
        [mailbox, completion = std::move(completion)] {
            --mailbox->outstanding;
            completion();
        },
        Qt::QueuedConnection);
}

void SerialWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and every queued job has run
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

} // namespace plix
