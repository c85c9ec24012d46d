/*
 * Installs one market's endpoint table and timestamp offset process-wide, leaving the chosen
 * environment name as it was.
 */
#include "core/env/market_setup.h"

#include "core/env/environment_state.h"
#include "core/env/environment_table.h"
#include "core/env/server_timestamp.h"

namespace plix {

void applyMarket(Market market) {
    environmentState().setTable(environmentsFor(market));
    configureNaiveTimestampOffset(naiveTimestampOffset(market));
}

} // namespace plix
