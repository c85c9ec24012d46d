#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix {

class HttpClient;

// Hiding a conversation (the island's private AI chat) from the list.
class ImHidingApi {
public:
    explicit ImHidingApi(HttpClient &http) : http_(http) {}

    QCoro::Task<> hideConversation(QString conversationId, AbortSignal signal = {});
    QCoro::Task<> unhideConversation(QString conversationId, AbortSignal signal = {});

private:
    HttpClient &http_;
};

} // namespace plix
