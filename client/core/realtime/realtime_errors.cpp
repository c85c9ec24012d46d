/*
 * Each constructor fixes an error's name and text, which RealtimeManager hands to analytics
 * through errorProperties when a route is abandoned.
 */
#include "core/realtime/realtime_errors.h"

using namespace Qt::StringLiterals;

namespace plix {

// The base is built before code_, so `code` is still whole when the fallback text uses it.
RealtimeNackError::RealtimeNackError(QString code, QString message)
    : Error(u"RealtimeNackError"_s, message.isEmpty() ? u"realtime nack: "_s + code : message),
      code_(std::move(code)) {}

RealtimeTimeoutError::RealtimeTimeoutError() : Error(u"RealtimeTimeoutError"_s, u"realtime ack timeout"_s) {}

RealtimeNotReadyError::RealtimeNotReadyError() : Error(u"RealtimeNotReadyError"_s, u"realtime not ready"_s) {}

RealtimeDisconnectedError::RealtimeDisconnectedError()
    : Error(u"RealtimeDisconnectedError"_s, u"realtime disconnected"_s) {}

} // namespace plix
