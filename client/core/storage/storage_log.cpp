/*
 * Defines the lcStorage category, named plix.storage, that the header declares.
 */
#include "core/storage/storage_log.h"

#include "core/logging/categories.h"

namespace plix {

PLIX_LOGGING_CATEGORY(lcStorage, "plix.storage")

} // namespace plix
