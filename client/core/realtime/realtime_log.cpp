#include "core/realtime/realtime_log.h"

namespace plix {

Q_LOGGING_CATEGORY(lcRealtime, "plix.realtime")

} // namespace plix
