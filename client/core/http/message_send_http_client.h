#pragma once

#include "core/errors/error.h"
#include "core/http/app_activity.h"
#include "core/http/http_client.h"

#include <memory>

namespace plix {

inline constexpr qint64 kMessageSendTimeoutMs = 30'000;

class MessageSendTimeoutError : public Error {
public:
    MessageSendTimeoutError();
};

// `client` with a 30 s deadline on the two message-send posts. The deadline is
// on the wall clock and is checked again when the application becomes active,
// since timers may not run while the machine sleeps. `client`, `clock` and
// `activity` must outlive the returned client's requests.
std::unique_ptr<HttpClient> createMessageSendHttpClient(HttpClient &client, Clock &clock, AppActivity &activity);

} // namespace plix
