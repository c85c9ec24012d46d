/*
 * Turns realtime states into their short names, through one table for the line's status and a
 * two-way choice for the app state.
 */
#include "core/realtime/realtime_status.h"

#include "core/schema/enums.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// A new RealtimeStatus value needs a row here, since realtimeStatusName looks nowhere else.
constexpr schema::EnumName<RealtimeStatus> kStatusNames[] = {
    {"idle", RealtimeStatus::Idle},   {"connecting", RealtimeStatus::Connecting},
    {"ready", RealtimeStatus::Ready}, {"stale", RealtimeStatus::Stale},
    {"closed", RealtimeStatus::Closed},
};

} // namespace

QString realtimeStatusName(RealtimeStatus status) {
    return schema::nameOf(kStatusNames, status);
}

QString appStateName(AppState state) {
    return state == AppState::Foreground ? u"fg"_s : u"bg"_s;
}

} // namespace plix
