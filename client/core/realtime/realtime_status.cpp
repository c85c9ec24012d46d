/*
 * Maps the status and app state enums to short fixed names, which the manager uses in its status
 * analytics.
 */
#include "core/realtime/realtime_status.h"

using namespace Qt::StringLiterals;

namespace plix {

QString realtimeStatusName(RealtimeStatus status) {
    switch (status) {
    case RealtimeStatus::Idle:
        return u"idle"_s;
    case RealtimeStatus::Connecting:
        return u"connecting"_s;
    case RealtimeStatus::Ready:
        return u"ready"_s;
    case RealtimeStatus::Stale:
        return u"stale"_s;
    case RealtimeStatus::Closed:
        return u"closed"_s;
    }
    // Reached only by a value outside the enum; leaving out `default` lets compilers warn about an
    // unhandled enumerator.
    return u"idle"_s;
}

QString appStateName(AppState state) {
    return state == AppState::Foreground ? u"fg"_s : u"bg"_s;
}

} // namespace plix
