#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>

namespace plix {

class ConversationListStore;
struct ImApi;

struct MarkAllReadResult {
    int total = 0;
    int failed = 0;
    bool operator==(const MarkAllReadResult &) const = default;
};

inline constexpr qint64 kMarkAllReadSeq = 9'007'199'254'740'991; // 2^53 - 1
inline constexpr int kMarkAllReadWorkers = 4;

// Marks one conversation read up to `readSeq` (by default its newest message)
// on the service, as the user's participant in it. `api` must outlive the
// call or `signal`'s abort.
QCoro::Task<> markReadOnService(ImApi &api, QString conversationId, AbortSignal signal = {},
                                qint64 readSeq = kMarkAllReadSeq);

// Marks every conversation of the list with unread messages read on the
// service (4 at a time), clearing their notifications and counts first, then
// syncs the list. `api` and `list` must outlive the call or `signal`'s abort;
// an abort throws AbortError, and no conversation is started after it.
QCoro::Task<MarkAllReadResult> markAllConversationsRead(ImApi &api, ConversationListStore &list,
                                                        AbortSignal signal = {},
                                                        std::function<void(const QString &)> clearNotifications = {});

} // namespace plix
