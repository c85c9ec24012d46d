#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_records.h"

#include <QCoro/QCoroTask>

namespace plix {

class HttpClient;

class ImParticipantsApi {
public:
    explicit ImParticipantsApi(HttpClient &http) : http_(http) {}

    // Avatars come in their global form.
    QCoro::Task<ImParticipantList> listParticipants(QString conversationId, AbortSignal signal = {});

private:
    HttpClient &http_;
};

} // namespace plix
