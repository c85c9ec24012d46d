#pragma once

#include "core/env/market.h"

namespace plix {

// The process-wide settings that follow the market: the endpoint table the
// environment state resolves addresses from, and the zone of the service's
// zone-less timestamps. Each front end applies its market at start-up, before
// the first request or timestamp is read.
void applyMarket(Market market);

} // namespace plix
