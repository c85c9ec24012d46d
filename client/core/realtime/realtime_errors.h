#pragma once

#include "core/errors/error.h"

namespace plix {

// The service rejected a published event. `code` is the service's code, or
// "UNKNOWN" when the rejection carried no readable record.
class RealtimeNackError : public Error {
public:
    RealtimeNackError(QString code, QString message);
    const QString &code() const noexcept { return code_; }

private:
    QString code_;
};

// No acknowledgement arrived within the event's time-out.
class RealtimeTimeoutError : public Error {
public:
    RealtimeTimeoutError();
};

// An event was published while the line was not "ready".
class RealtimeNotReadyError : public Error {
public:
    RealtimeNotReadyError();
};

// The socket went away (closed, discarded or failed) before the answer came.
class RealtimeDisconnectedError : public Error {
public:
    RealtimeDisconnectedError();
};

} // namespace plix
