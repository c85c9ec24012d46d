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

QCoro::Task<> worker(ImApi &api, std::shared_ptr<Queue> queue) {
    while (queue->next < queue->ids.size()) {
        const QString id = queue->ids[queue->next++];
        try {
            auto participants = api.participants.listParticipants(id);
            const ImParticipantList list = co_await std::move(participants);
            auto mark = api.conversations.markRead(id, {.participantId = list.myParticipantId, .readSeq = kMarkAllReadSeq});
            co_await std::move(mark);
        } catch (...) {
            ++queue->failed;
        }
    }
}

} // namespace

QCoro::Task<MarkAllReadResult> markAllConversationsRead(ImApi &api, ConversationListStore &list,
                                                        std::function<void(const QString &)> clearNotifications) {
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
    for (int i = 0; i < kMarkAllReadWorkers; ++i)
        workers.push_back(worker(api, queue));
    for (auto &running : workers)
        co_await std::move(running);
    if (store) {
        auto sync = store->syncLatest();
        co_await std::move(sync);
    }
    co_return MarkAllReadResult{int(queue->ids.size()), queue->failed};
}

} // namespace plix
