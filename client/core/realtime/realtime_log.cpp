/*
 * Defines the logging category that the matching header declares, once.
 */
#include "core/realtime/realtime_log.h"

#include "core/logging/categories.h"

namespace plix {

PLIX_LOGGING_CATEGORY(lcRealtime, "plix.realtime")

} // namespace plix
