/*
 * Gives each category declared in the header its one definition.
 */
#include "core/logging/categories.h"

namespace plix {

PLIX_LOGGING_CATEGORY(lcCore, "plix.core")
PLIX_LOGGING_CATEGORY(lcHttp, "plix.http")
PLIX_LOGGING_CATEGORY(lcSession, "plix.session")
PLIX_LOGGING_CATEGORY(lcApp, "plix.app")

} // namespace plix
