/*
 * Marks conversations read on the service, one or all unread ones. For all, the unread ids are
 * collected and cleared locally, then several workers drain one shared queue, and a list sync
 * follows. A conversation that fails is counted in the result and does not stop the others.
 */
#include "core/inbox/mark_all_read.h"

#include "core/im/im_api.h"
#include "core/inbox/conversation_list_store.h"

#include <QtCore/QPointer>

#include <memory>

namespace plix {
namespace {

struct Queue {
    QStringList ids;
    qsizetype next = 0;
    int failed = 0;
};

QCoro::Task<> worker(ImApi &api, std::shared_ptr<Queue> queue, AbortSignal signal) {
    while (!signal.aborted() && queue->next < queue->ids.size()) {
        // The index moves on before the first wait, so no two workers take the same id.
        const QString id = queue->ids[queue->next++];
        try {
            auto marking = markReadOnService(api, id, signal);
            co_await std::move(marking);
        } catch (...) {
            // An abort lands here too; the loop condition then ends the worker.
            ++queue->failed;
        }
    }
}

} // namespace

QCoro::Task<> markReadOnService(ImApi &api, QString conversationId, AbortSignal signal, qint64 readSeq) {
    auto participants = api.participants.listParticipants(conversationId, signal);
    const ImParticipantList list = co_await std::move(participants);
    // The lookup may finish after an abort; the mark must not be sent then.
    signal.throwIfAborted();
    auto marking = api.conversations.markRead(conversationId, {.participantId = list.myParticipantId, .readSeq = readSeq},
                                signal);
    co_await std::move(marking);
}

QCoro::Task<MarkAllReadResult> markAllConversationsRead(ImApi &api, ConversationListStore &list, AbortSignal signal,
                                                        std::function<void(const QString &)> clearNotifications) {
    // The store may be gone after the waits; the final sync is then skipped.
    QPointer<ConversationListStore> store(&list);
    auto queue = std::make_shared<Queue>();
    queue->ids = collectUnreadConversationIds(list.groups());
    if (queue->ids.isEmpty())
        co_return MarkAllReadResult{};
    for (const QString &id : std::as_const(queue->ids)) {
        if (clearNotifications)
            clearNotifications(id);
        list.optimisticMarkRead(id);
    }
    std::vector<QCoro::Task<>> workers;
    // A task starts when it is created, so the workers run side by side and the loop below only
    // waits for them.
    for (int i = 0; i < kMarkAllReadWorkers; ++i)
        workers.push_back(worker(api, queue, signal));
    for (auto &running : workers)
        co_await std::move(running);
    signal.throwIfAborted();
    if (store) {
        auto sync = store->syncLatest();
        co_await std::move(sync);
    }
    co_return MarkAllReadResult{int(queue->ids.size()), queue->failed};
}

} // namespace plix
